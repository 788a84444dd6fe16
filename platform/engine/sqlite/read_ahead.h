#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/read_ahead_sizes.h"
#include "platform/engine/record_file.h"
#include "platform/engine/sqlite/sqlite_glue.h"

// The records a read-ahead sequence has read beyond its point and not yet
// handed out: copies of the rows as they were when one search read them
// (record image, memo text when it was asked for, record position and the
// stored key values, which become the point once the record is handed out).
namespace dw::engine {

class ReadAheadBatch {
 public:
  static constexpr int kFirstRows = read_ahead::kFirstRows;
  static constexpr int kMostRows = read_ahead::kMostRows;
  static constexpr std::size_t kMostBytes = read_ahead::kMostBytes;

  // The rows kept serve only steps in the same direction, with the same
  // filter, asking for the memo when the rows carry it.
  bool serves(bool forward, const RowFilter& filter, bool wantMemo) const {
    return active_ && forward_ == forward && filter_ == filter && (withMemo_ || !wantMemo);
  }
  bool active() const { return active_; }
  bool forward() const { return forward_; }
  const RowFilter& filter() const { return filter_; }
  bool withMemo() const { return withMemo_; }

  // A new run of fills for steps of this kind, starting small again.
  void start(bool forward, const RowFilter& filter, bool withMemo) {
    drop();
    active_ = true;
    forward_ = forward;
    filter_ = filter;
    withMemo_ = withMemo;
  }
  // Forgets the rows and the run: the next step searches afresh.
  void drop() {
    clearRows();
    active_ = false;
    ask_ = first_;
  }
  // How many rows the first fill of each run reads.
  void setFirstRows(int rows) {
    first_ = rows;
    drop();
  }

  // Filling: clears the rows and returns how many to read; each fill asks
  // for twice as many as the one before, up to the most.
  int beginFill(std::size_t imageSize, std::size_t keyCount) {
    clearRows();
    imageSize_ = imageSize;
    keyCount_ = keyCount;
    const int ask = ask_;
    ask_ = std::min(ask_ * 2, kMostRows);
    return ask;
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

  bool active_ = false;
  bool forward_ = true;
  bool withMemo_ = false;
  RowFilter filter_;
  int first_ = kFirstRows;
  int ask_ = kFirstRows;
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
