#include "platform/engine/search_words.h"

#include "platform/folded_search.h"

namespace dw::engine {
namespace {

constexpr std::size_t kTrigram = 3;

// A zero byte ends a trigram reader's text: no run holds one either.
bool isLeadByte(unsigned char c) { return c >= 0xC0 || c == 0; }
bool isFollowByte(unsigned char c) { return c >= 0x80 && c < 0xC0; }

// The pieces of one term an index can look up (see indexPieces()).
void piecesOf(const std::string& term, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < term.size()) {
    while (i < term.size() && (isLeadByte(static_cast<unsigned char>(term[i])) ||
                               isFollowByte(static_cast<unsigned char>(term[i]))))
      ++i;
    std::size_t end = i;
    while (end < term.size() && !isLeadByte(static_cast<unsigned char>(term[end]))) ++end;
    if (end - i >= kTrigram) out.push_back(term.substr(i, end - i));
    i = end;
  }
}

}  // namespace

std::string foldedText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

SearchWords::SearchWords(std::string_view typed) {
  std::size_t i = 0;
  while (i < typed.size()) {
    if (typed[i] == ' ') {
      ++i;
      continue;
    }
    std::string term;
    if (typed[i] == '"') {
      // A phrase: everything up to the closing quote (or the end), as typed.
      const std::size_t close = typed.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? typed.size() : close;
      term = std::string(typed.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? typed.size() : close + 1;
      // Blanks at the edges of a phrase would only stop it matching at the
      // start or end of a field, where the field's blanks are not kept.
      while (!term.empty() && term.back() == ' ') term.pop_back();
      while (!term.empty() && term.front() == ' ') term.erase(0, 1);
    } else {
      const std::size_t end = typed.find(' ', i);
      term = std::string(typed.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
      i = end == std::string_view::npos ? typed.size() : end;
    }
    if (!term.empty()) terms_.push_back(foldedText(term));
  }
}

bool SearchWords::matches(const std::vector<std::string_view>& texts) const {
  for (const std::string& term : terms_) {
    bool found = false;
    for (std::string_view t : texts) {
      if (findFolded(t, term) != std::string_view::npos) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

std::vector<std::string> SearchWords::indexPieces() const {
  std::vector<std::string> out;
  for (const std::string& term : terms_) piecesOf(term, out);
  return out;
}

}  // namespace dw::engine
