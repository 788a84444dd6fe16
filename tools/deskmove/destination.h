#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/layout.h"

// Where a move writes a site: the three data files made whole, then put in
// place together, or not at all.
namespace dw::move {

// One record of a source file with its memo, as the engine stores them.
struct Row {
  std::vector<std::uint8_t> image, memo;
};

// A source file's records in the order of their positions.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // The next record into `row`; false at the end, or on a failure (then
  // problem() says what failed).
  virtual bool next(Row& row) = 0;
  virtual const std::string& problem() const = 0;
  // How many records it hands out in all.
  virtual std::int64_t count() const = 0;
  // The digest of the records handed out so far (record_digest.h).
  virtual std::uint64_t digest() const = 0;
};

class Destination {
 public:
  virtual ~Destination() = default;
  // Looks at every file of the destination before anything is made: each
  // must be missing, or ours and (unless `replace`) empty, and no station
  // may be using the site. False with the reason in `problem`.
  virtual bool check(const std::vector<const engine::FileLayout*>& files, bool replace, std::string& problem) = 0;
  // Writes one file's records, checked, not yet in effect. False with the
  // reason in `problem`.
  virtual bool write(const engine::FileLayout& file, RowSource& rows, std::string& problem) = 0;
  // Puts every written file in effect at once. False with the reason in
  // `problem`: then none is.
  virtual bool commit(std::string& problem) = 0;
  // Gives the move up: nothing written takes effect.
  virtual void abandon() = 0;
  // What a file is called there, for messages.
  virtual std::string name(const engine::FileLayout& file) const = 0;
  // Said before the copy lines (an interrupted move undone, ...).
  virtual std::vector<std::string> notes() const { return {}; }
};

}  // namespace dw::move
