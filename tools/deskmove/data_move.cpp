/*
 * Copies every record of a set of source record files into one destination. moveSite first has
 * SnapshotRows::begin open each source and take its snapshot. begin walks the file in key order to
 * collect record positions, sorts them, and checks their number against the snapshot's own count.
 * Only then does the destination check all layouts, write each source's rows and commit. A failure
 * at any step abandons the destination, closes every source and returns the problem with the
 * destination's notes.
 */
#include "tools/deskmove/data_move.h"

#include <algorithm>

#include "platform/error.h"
#include "tools/deskmove/record_digest.h"

namespace dw::move {
namespace {

using engine::RecordFile;
using engine::RecPos;

// This reads the current error state, so it is called right after the engine call that failed.
std::string engineProblem(const std::string& what) {
  return what + ": " + errorText() + " (error " + std::to_string(errorCode()) + ")";
}

std::string sideName(const RecordFile& f) {
  return f.onDisk() ? f.path() : f.layout().label + " in the database";
}

// One source file in its snapshot: the positions of its records, read
// first by a walk in key order, then the records in the order of those
// positions.
class SnapshotRows final : public RowSource {
 public:
  explicit SnapshotRows(RecordFile& f) : f_(f) {}

  bool begin(std::string& problem) {
    if (!f_.open()) {
      problem = engineProblem(sideName(f_));
      // This adds a hint to the problem text for that one error code.
      if (errorCode() == err::KeysMustBeRebuilt) problem += "; start deskmain on it once to rebuild its keys";
      return false;
    }
    if (!f_.beginSnapshot()) {
      problem = engineProblem("reading " + sideName(f_));
      return false;
    }
    const engine::FileLayout& l = f_.layout();
    std::vector<std::uint8_t> image(l.recordSize);
    f_.setReadAhead(true);
    bool ok = f_.setStart(0);
    while (ok && f_.next(image, {})) positions_.push_back(f_.position());
    if (!ok || errorCode() != err::RecordNotAvailable) {
      problem = engineProblem("reading " + sideName(f_));
      return false;
    }
    f_.setReadAhead(false);
    // Sorting makes the later reads go in position order rather than in key order.
    std::sort(positions_.begin(), positions_.end());
    // The snapshot's own count: a walk that disagrees with it is a fault.
    const std::int64_t n = f_.count();
    if (n < 0) {
      problem = engineProblem("counting " + sideName(f_));
      return false;
    }
    // For example, a count of 10 against a walk of 9 is set as InvalidData, with both numbers in
    // the text.
    if (n != static_cast<std::int64_t>(positions_.size())) {
      setError(err::InvalidData, "THE FILE COUNTS " + std::to_string(n) + " RECORDS, A WALK FINDS " +
                                     std::to_string(positions_.size()));
      problem = engineProblem(sideName(f_));
      return false;
    }
    return true;
  }

  bool next(Row& row) override {
    // Running past the last position returns false with problem_ empty, which marks a normal end;
    // a failed read fills problem_.
    if (at_ >= positions_.size()) return false;
    const engine::FileLayout& l = f_.layout();
    row.image.resize(l.recordSize);
    row.memo.resize(l.memoSize);
    if (!f_.getByPosition(positions_[at_], row.image, row.memo)) {
      problem_ = engineProblem("reading " + sideName(f_));
      return false;
    }
    // at_ moves only after a successful read.
    ++at_;
    // The digests are added with unsigned wraparound, so the total does not depend on the order of
    // the records.
    digest_ += recordDigest(row.image, row.memo);
    return true;
  }
  const std::string& problem() const override { return problem_; }
  std::int64_t count() const override { return static_cast<std::int64_t>(positions_.size()); }
  std::uint64_t digest() const override { return digest_; }

 private:
  RecordFile& f_;
  std::vector<RecPos> positions_;
  std::size_t at_ = 0;
  std::uint64_t digest_ = 0;
  std::string problem_;
};

}  // namespace

MoveReport moveSite(std::vector<std::unique_ptr<RecordFile>>& sources, Destination& destination, bool replace) {
  MoveReport report;
  // This abandons the destination, closes all sources (including the ones never opened) and
  // returns the report with ok still false.
  auto stop = [&] {
    destination.abandon();
    report.lines = destination.notes();
    for (auto& s : sources) s->close();
    return report;
  };
  // Every source is looked at, and its snapshot taken, before anything is
  // made; then every destination.
  std::vector<std::unique_ptr<SnapshotRows>> rows;
  for (auto& s : sources) {
    rows.push_back(std::make_unique<SnapshotRows>(*s));
    if (!rows.back()->begin(report.problem)) return stop();
  }
  std::vector<const engine::FileLayout*> layouts;
  for (auto& s : sources) layouts.push_back(&s->layout());
  // Every layout is checked before any write, so a refusal leaves nothing half written.
  if (!destination.check(layouts, replace, report.problem)) return stop();

  for (std::size_t i = 0; i < sources.size(); ++i) {
    // rows[i] and layouts[i] share the index of sources[i].
    if (!destination.write(*layouts[i], *rows[i], report.problem)) return stop();
  }
  if (!destination.commit(report.problem)) return stop();
  for (auto& s : sources) s->close();
  report.lines = destination.notes();
  // This makes a line such as "label: 42 records copied to " followed by the destination's name
  // for that layout.
  for (std::size_t i = 0; i < sources.size(); ++i)
    report.lines.push_back(layouts[i]->label + ": " + std::to_string(rows[i]->count()) + " records copied to " +
                           destination.name(*layouts[i]));
  report.ok = true;
  return report;
}

}  // namespace dw::move
