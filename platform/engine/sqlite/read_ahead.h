#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/read_ahead_run.h"
#include "platform/engine/read_ahead_sizes.h"
#include "platform/engine/record_file.h"
#include "platform/engine/sqlite/sqlite_glue.h"

// The records a read-ahead sequence has read beyond its point and not yet
// handed out: copies of the rows as they were when one search read them
// (record image, memo text when it was asked for, record position and the
// stored key values, which become the point once the record is handed out).
namespace dw::engine {

class ReadAheadBatch : public ReadAheadRun {
 public:
  static constexpr std::size_t kMostBytes = read_ahead::kMostBytes;

  // A new run of fills for steps of this kind, starting small again.
  void start(bool forward, const RowFilter& filter, bool withMemo) {
    clearRows();
    startRun(forward, filter, withMemo);
  }
  // Forgets the rows and the run: the next step searches afresh.
  void drop() {
    clearRows();
    endRun();
  }

  // Filling: clears the rows and returns how many to read.
  int beginFill(std::size_t imageSize, std::size_t keyCount) {
    clearRows();
    imageSize_ = imageSize;
    keyCount_ = keyCount;
    return nextFill();
  }
  // Room for one more row; the caller fills image, memo and keys.
  std::uint8_t* addRow(std::int64_t pos) {
    positions_.push_back(pos);
    images_.resize(images_.size() + imageSize_);
    bytes_ += imageSize_;
    return images_.data() + images_.size() - imageSize_;
  }
  void addMemo(std::string text) {
    bytes_ += text.size();
    memos_.push_back(std::move(text));
  }
  void addKey(Value v) {
    bytes_ += v.bytes.size() + sizeof(Value);
    keys_.push_back(std::move(v));
  }
  bool full() const { return bytes_ >= kMostBytes; }
  std::size_t rows() const { return positions_.size(); }

  // Handing out, in the order read.
  std::size_t left() const { return positions_.size() - taken_; }
  std::size_t take() { return taken_++; }
  std::size_t taken() const { return taken_; }
  // The record handed out last goes back: the next take hands it out again.
  std::size_t giveBack() { return --taken_; }
  std::int64_t position(std::size_t row) const { return positions_[row]; }
  const std::uint8_t* image(std::size_t row) const { return images_.data() + row * imageSize_; }
  const std::string& memo(std::size_t row) const { return memos_[row]; }
  const Value* keys(std::size_t row) const { return keys_.data() + row * keyCount_; }

 private:
  void clearRows() {
    positions_.clear();
    images_.clear();
    memos_.clear();
    keys_.clear();
    taken_ = 0;
    bytes_ = 0;
  }

  std::size_t imageSize_ = 0;
  std::size_t keyCount_ = 0;
  std::size_t taken_ = 0;
  std::size_t bytes_ = 0;
  std::vector<std::int64_t> positions_;
  std::vector<std::uint8_t> images_;
  std::vector<std::string> memos_;
  std::vector<Value> keys_;
};

}  // namespace dw::engine
