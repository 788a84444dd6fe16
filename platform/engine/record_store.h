#pragma once
#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine/record_file.h"
#include "platform/error.h"

// What an engine implements to keep data files: the operations of the
// record-file contract (record_file.h), one object per data file. The
// RecordFile handle forwards to one of these and keeps exceptions from
// escaping; the factory (engine_choice.h) picks the implementation.
namespace dw::engine {

// Where setPoint() puts the sequence's point (see record_file.h).
enum class Point { Start, End, Before, After };
// The position given with Before/After when the caller gave none: before
// every record of the key value, or after every one.
inline constexpr std::int64_t kBeforeAll = 0;
inline constexpr std::int64_t kAfterAll = std::numeric_limits<std::int64_t>::max();

class RecordStore {
 public:
  using Image = RecordFile::Image;
  using ImageView = RecordFile::ImageView;
  using Memo = RecordFile::Memo;
  using MemoView = RecordFile::MemoView;

  virtual ~RecordStore() = default;

  virtual const FileLayout& layout() const = 0;
  virtual const std::string& path() const = 0;
  virtual bool onDisk() const = 0;

  virtual bool open() = 0;
  virtual bool create() = 0;
  virtual bool rebuildKeys() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;

  // Start/End ignore the image and position.
  virtual bool setPoint(int key, Point where, ImageView image, std::int64_t pos) = 0;
  virtual bool step(bool forward, Image record, Memo memo, const RowFilter& filter) = 0;
  virtual int skip(int n) = 0;
  virtual bool atEnd(bool forward) = 0;
  virtual void setReadAhead(bool on, int firstRows) = 0;
  virtual bool readAhead() const = 0;
  virtual std::int64_t countBefore(int key, ImageView image) = 0;
  // The handle refuses writes and holds while inSnapshot(); the store only
  // opens and ends the read transaction.
  virtual bool beginSnapshot() = 0;
  virtual bool endSnapshot() = 0;
  virtual bool inSnapshot() const = 0;

  virtual bool getByKey(int key, ImageView keyImage, Image record, Memo memo) = 0;
  virtual bool getByPosition(RecPos pos, Image record, Memo memo) = 0;
  virtual RecPos position() const = 0;
  virtual void resetPosition() = 0;
  virtual std::int64_t count() = 0;
  // Engines with a search index override both.
  virtual bool searches() const { return false; }
  virtual std::int64_t count(const RowFilter& filter, std::int64_t upTo);

  virtual bool hold() = 0;
  virtual bool release() = 0;
  virtual bool held() const = 0;
  virtual bool add(Image record, MemoView memo) = 0;
  virtual bool put(Image record, MemoView memo) = 0;
  virtual bool remove() = 0;
  virtual bool removeAll() = 0;
  virtual bool beginBatch() = 0;
  virtual bool commitBatch() = 0;

  virtual std::int64_t workSteps() const = 0;
};

// The checks of a caller's arguments, the same on every engine (made after
// the check that the file is open, 37): false with the error set.
inline bool checkKeyNumber(const FileLayout& l, int key) {
  if (key >= 0 && key < static_cast<int>(l.keys.size())) return true;
  setError(56);
  return false;
}
inline bool checkImageSize(const FileLayout& l, std::size_t size) {
  if (size == static_cast<std::size_t>(l.recordSize)) return true;
  setError(47);
  return false;
}
inline bool checkFilterFields(const FileLayout& l, const RowFilter& f) {
  if (!f.words().empty() && l.searchFields.empty()) {
    setError(56);
    return false;
  }
  for (const auto& c : f.conditions()) {
    if (c.field < 0 || c.field >= static_cast<int>(l.fields.size())) {
      setError(56);
      return false;
    }
  }
  return true;
}

}  // namespace dw::engine
