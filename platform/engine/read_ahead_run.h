#pragma once
#include <algorithm>

#include "platform/engine/read_ahead_sizes.h"
#include "platform/engine/record_file.h"

// What a run of read-ahead fills is for, the same on every engine: the
// direction, filter and memo of the steps it serves, and how many rows the
// next fill reads (the first fill the rows asked for, each after it twice as
// many, up to the most). The engines keep their rows beside it.
namespace dw::engine {

class ReadAheadRun {
 public:
  // The rows kept serve only steps in the same direction, with the same
  // filter, asking for the memo when the rows carry it.
  bool serves(bool forward, const RowFilter& filter, bool wantMemo) const {
    return active_ && forward_ == forward && filter_ == filter && (withMemo_ || !wantMemo);
  }
  bool active() const { return active_; }
  bool forward() const { return forward_; }
  const RowFilter& filter() const { return filter_; }
  bool withMemo() const { return withMemo_; }

  // How many rows the first fill of each run reads; takes effect with the
  // next run.
  void setFirstRows(int rows) { first_ = rows; }
  // How many rows the next fill reads: at least `least`, and each fill
  // after it twice as many, up to `most`.
  int nextFill(int least = 0, int most = read_ahead::kMostRows) {
    const int ask = std::max(ask_, least);
    ask_ = std::min(ask, most / 2) * 2;
    return ask;
  }

 protected:
  // A new run for steps of this kind, starting small again.
  void startRun(bool forward, const RowFilter& filter, bool withMemo) {
    endRun();
    active_ = true;
    forward_ = forward;
    filter_ = filter;
    withMemo_ = withMemo;
  }
  // No run: the next step searches afresh.
  void endRun() {
    active_ = false;
    ask_ = first_;
  }

 private:
  bool active_ = false;
  bool forward_ = true;
  bool withMemo_ = false;
  RowFilter filter_;
  int first_ = read_ahead::kFirstRows;
  int ask_ = read_ahead::kFirstRows;
};

}  // namespace dw::engine
