// The history window of an assignment with 1,000 saved versions against the
// list by DOC number, both opened on the same TRACK.DAT: the time from the
// call to the first wait for a key (the first page shown). The target is
// at most twice the list's time; the ratio is printed as a counter.
//
//   bench_history [--benchmark_filter=...]
//
// The data set ($DESK_BENCH_HIST_N assignments, default 100,000, plus one
// assignment saved 1,000 times) is generated once and reused.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/bench_data.h"
#include "bench/list_keys.h"
#include "platform/error.h"
#include "tracker/history/assignment_history.h"

namespace dw::bench {
namespace {

constexpr double kDoc = 10000;  // beyond the generated DOC numbers
constexpr int kVersions = 1000;

// The generated assignments and the one saved kVersions times.
std::string ensureHistoryData() {
  const long n = envLong("DESK_BENCH_HIST_N", 100000);
  const std::string dir = benchRoot() + "/history-n" + std::to_string(n);
  const std::string what = std::to_string(n) + " assignments and " + std::to_string(kVersions) + " versions of one";
  return dataSet(dir, what.c_str(), [&] {
    if (!generate(dir, n, 1)) return false;
    engine::RecordFile f(engine::makeFileStore(trackLayout(), dir + "/TRACK.DAT"));
    const std::string memo(kTrackMemoSize, ' ');
    TrackRecord r;
    r.DATE = kToday;
    r.DOC_NUMBER = kDoc;
    r.PRIORITY = 1;
    r.FIXED = "NO";
    r.PROBLEM = "Printer jams";
    auto img = r.image();
    if (!f.open() || !f.beginBatch() || !f.add(img, bytes(memo))) {
      std::fprintf(stderr, "cannot add: %s\n", errorText().c_str());
      return false;
    }
    for (int i = 1; i < kVersions; ++i) {
      r.PRIORITY = 1 + i % 9;
      r.TOTAL_TIME = i;
      img = r.image();
      if (!f.put(img, bytes(memo))) {
        std::fprintf(stderr, "cannot save: %s\n", errorText().c_str());
        return false;
      }
    }
    return f.commitBatch();
  });
}

void openFiles() {
  static bool opened = false;
  if (opened) return;
  const std::string dir = ensureHistoryData();
  if (::chdir(dir.c_str()) != 0 || !TRACK_FILE.open() || !HISTORY_FILE.open()) {
    std::fprintf(stderr, "cannot open %s/TRACK.DAT: %s\n", dir.c_str(), errorText().c_str());
    std::exit(1);
  }
  opened = true;
}

// From the call to the first page shown.
template <class Open>
double timeToFirstPage(Open open) {
  static TimingBackend backend;
  screen().reset();
  screen().setBackend(&backend);
  ACTION = 0;
  backend.start({key::CtrlEsc}, false);
  open();
  screen().setBackend(nullptr);
  return std::chrono::duration<double>(backend.marks.at(0).at - backend.started).count();
}

double openList() {
  return timeToFirstPage([] {
    TRACK_FILE.clearBuffer();
    TRACK_FILE.resetPosition();
    runList(assignmentsByDoc());
  });
}

double openHistory() {
  return timeToFirstPage([] { ASSIGNMENT_HISTORY(kDoc, false); });
}

void run(benchmark::State& state, double (*open)()) {
  openFiles();
  double total = 0, list = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    const double t = open();
    state.SetIterationTime(t);
    total += t;
    state.PauseTiming();
    list += openList();  // the anchor, in the same run
    state.ResumeTiming();
    ++n;
  }
  state.counters["x_list_page"] = benchmark::Counter(list > 0 ? total / list : 0);
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  using namespace dw::bench;
  benchmark::RegisterBenchmark("SHO_DOC/Open", [](benchmark::State& s) { run(s, &openList); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("History/Open1000Versions", [](benchmark::State& s) { run(s, &openHistory); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dw::closeDataFiles();
  return 0;
}
