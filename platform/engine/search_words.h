#pragma once
#include <string>
#include <string_view>
#include <vector>

// What a search of assignments looks for, shared by every engine: the words
// typed, each of which must occur somewhere in one of the searched fields of
// a record, in any order, as part of a word; a phrase in double quotes is one
// term and must occur as typed, spaces and all. Letters a to z count as their
// capitals (the report viewer's folding); every other code page 437 byte is
// itself.
namespace dw::engine {

class SearchWords {
 public:
  explicit SearchWords(std::string_view typed);

  bool empty() const { return terms_.empty(); }
  // Each term with its letters a to z made capitals.
  const std::vector<std::string>& terms() const { return terms_; }

  // True when every term occurs in one of the texts (each text is one field;
  // a term never runs from one field into the next).
  bool matches(const std::vector<std::string_view>& texts) const;

  // The parts of each term that a trigram index can look up as they are:
  // runs of at least three bytes that a UTF-8 reader of the stored bytes
  // splits the same way in the term as in any text holding it. Bytes from C0
  // up start multi-byte sequences for such a reader and may swallow the bytes
  // after them, so runs stop there (and at a zero byte, where such a reader
  // stops) and do not start with a byte from 80 to BF.
  std::vector<std::string> indexPieces() const;

 private:
  std::vector<std::string> terms_;
};

// Letters a to z as capitals, every other byte as it is.
std::string foldedText(std::string_view text);

}  // namespace dw::engine
