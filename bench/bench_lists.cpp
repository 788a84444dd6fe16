// The two assignment lists on a million assignments, driven through the
// headless backend exactly as a user drives them: opening, PgDn, PgUp,
// Ctrl-PgDn, Ctrl-PgUp, Down on the bottom row, and a locator jump typed as
// one burst. Each figure is the time (and the engine's work, in SQLite
// virtual-machine steps) from the key being read to the list waiting for the
// next one; opening is from the call to the first wait.
//
//   bench_lists [--benchmark_filter=...]
//
// The data sets are generated once (bench/bench_data.h) with 1% and with
// none of the assignments open, and reused by later runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "common/globals.h"
#include "common/screen.h"
#include "platform/error.h"
#include "platform/headless_backend.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/lists/assignment_lists.h"

namespace dw::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPause = -1;  // keys after it are typed when the list next waits

// Types a key script and notes the clock and the engine's work at every wait
// for a key.
class TimingBackend : public HeadlessBackend {
 public:
  void start(const std::vector<int>& keys) {
    script_.assign(keys.begin(), keys.end());
    marks.clear();
    started = Clock::now();
    startSteps = TRACK_FILE.engine().workSteps();
  }
  int readKey(int timeoutMs) override {
    if (timeoutMs >= 0) {
      if (script_.empty() || script_.front() == kPause) return 0;
    } else {
      while (!script_.empty() && script_.front() == kPause) script_.pop_front();
      marks.push_back({Clock::now(), TRACK_FILE.engine().workSteps()});
      if (script_.empty()) throw std::runtime_error("the key script ran out");
    }
    const int code = script_.front();
    script_.pop_front();
    return code;
  }
  struct Mark {
    Clock::time_point at;
    std::int64_t steps;
  };
  std::vector<Mark> marks;
  Clock::time_point started;
  std::int64_t startSteps = 0;

 private:
  std::deque<int> script_;
};

TimingBackend backend;
std::string openDir;

// TRACK.DAT of the data set, open as the program has it.
void useDataSet(int openPercent) {
  const std::string dir = ensureData(benchN(), openPercent);
  if (dir == openDir) return;
  closeDataFiles();
  if (::chdir(dir.c_str()) != 0 || !TRACK_FILE.open()) {
    std::fprintf(stderr, "cannot open %s/TRACK.DAT: %s\n", dir.c_str(), errorText().c_str());
    std::exit(1);
  }
  openDir = dir;
}

enum class Which { ByDate, ByDoc };

// Runs the list on `keys` and reports the span of key `measured` (-1: the
// opening, from the call to the first wait).
void runOperation(benchmark::State& state, Which which, int openPercent, const std::vector<int>& keys,
                  int measured) {
  useDataSet(openPercent);
  screen().reset();
  screen().setBackend(&backend);
  std::int64_t steps = 0, ops = 0;
  for (auto _ : state) {
    ACTION = 0;
    TRACK_FILE.clearBuffer();
    TRACK_FILE.resetPosition();
    backend.start(keys);
    runList(which == Which::ByDate ? openAssignmentsByDate() : assignmentsByDoc());
    const auto& m = backend.marks;
    Clock::time_point from = backend.started, to;
    std::int64_t s0 = backend.startSteps, s1;
    if (measured < 0) {
      to = m.empty() ? Clock::now() : m[0].at;
      s1 = m.empty() ? TRACK_FILE.engine().workSteps() : m[0].steps;
    } else {
      if (m.size() < static_cast<std::size_t>(measured) + 2) {
        state.SkipWithError("the list closed early");
        break;
      }
      from = m[static_cast<std::size_t>(measured)].at;
      s0 = m[static_cast<std::size_t>(measured)].steps;
      to = m[static_cast<std::size_t>(measured) + 1].at;
      s1 = m[static_cast<std::size_t>(measured) + 1].steps;
    }
    state.SetIterationTime(std::chrono::duration<double>(to - from).count());
    steps += s1 - s0;
    ++ops;
  }
  state.counters["steps"] = benchmark::Counter(ops ? static_cast<double>(steps) / static_cast<double>(ops) : 0);
  screen().setBackend(nullptr);
}

void registerAll() {
  struct Op {
    const char* name;
    std::vector<int> keys;
    int measured;
  };
  // Keys one at a time (each typed when the list waits for it), but the
  // locator's text as one burst.
  constexpr int P = kPause;
  static const std::vector<Op> kByDateOps = {
      {"Open", {key::CtrlEsc}, -1},
      {"PgDn", {key::PgDn, P, key::CtrlEsc}, 0},
      {"PgUp", {key::CtrlPgDn, P, key::PgUp, P, key::CtrlEsc}, 1},
      {"CtrlPgDn", {key::CtrlPgDn, P, key::CtrlEsc}, 0},
      {"CtrlPgUp", {key::CtrlPgDn, P, key::CtrlPgUp, P, key::CtrlEsc}, 1},
      {"DownAtBottom", {key::End, P, key::Down, P, key::CtrlEsc}, 1},
      {"Locate", {'0', '6', '/', '1', '5', '/', '1', '7', P, key::CtrlEsc}, 0},
  };
  static const std::vector<Op> kByDocOps = {
      {"Open", {key::CtrlEsc}, -1},
      {"PgDn", {key::PgDn, P, key::CtrlEsc}, 0},
      {"PgUp", {key::CtrlPgDn, P, key::PgUp, P, key::CtrlEsc}, 1},
      {"CtrlPgDn", {key::CtrlPgDn, P, key::CtrlEsc}, 0},
      {"CtrlPgUp", {key::CtrlPgDn, P, key::CtrlPgUp, P, key::CtrlEsc}, 1},
      {"DownAtBottom", {key::End, P, key::Down, P, key::CtrlEsc}, 1},
      {"Locate", {'5', '0', '0', '0', P, key::CtrlEsc}, 0},
  };
  for (int openPercent : {1, 0}) {
    for (const Op& op : kByDateOps) {
      // With none open the list by date is empty: it opens the form (none
      // here) and closes, so only its opening can be measured.
      if (openPercent == 0 && op.measured >= 0) continue;
      const std::string name = "SHO_DATE/open" + std::to_string(openPercent) + "/" + op.name;
      benchmark::RegisterBenchmark(name.c_str(), [op, openPercent](benchmark::State& s) {
        runOperation(s, Which::ByDate, openPercent, op.keys, op.measured);
      })->UseManualTime()->Unit(benchmark::kMicrosecond);
    }
    for (const Op& op : kByDocOps) {
      const std::string name = "SHO_DOC/open" + std::to_string(openPercent) + "/" + op.name;
      benchmark::RegisterBenchmark(name.c_str(), [op, openPercent](benchmark::State& s) {
        runOperation(s, Which::ByDoc, openPercent, op.keys, op.measured);
      })->UseManualTime()->Unit(benchmark::kMicrosecond);
    }
  }
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  dw::bench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dw::closeDataFiles();
  return 0;
}
