// The two assignment lists on a million assignments, driven as a user drives
// them (bench/list_keys.h). Each figure is the time and the engine's work
// (SQLite virtual-machine steps) of one key.
//
//   bench_lists [--benchmark_filter=...]
//
// The data sets are generated once (bench/bench_data.h) with 1% and with
// none of the assignments open, and reused by later runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/list_keys.h"
#include "platform/error.h"

namespace dw::bench {
namespace {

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

void runOperation(benchmark::State& state, Which which, int openPercent, const ListKey& k) {
  useDataSet(openPercent);
  std::int64_t steps = 0, ops = 0;
  for (auto _ : state) {
    const auto t = timeListKey(which, k, true);
    if (!t) {
      state.SkipWithError("the list closed early");
      break;
    }
    state.SetIterationTime(t->seconds);
    steps += t->steps;
    ++ops;
  }
  state.counters["steps"] = benchmark::Counter(ops ? static_cast<double>(steps) / static_cast<double>(ops) : 0);
}

void registerAll() {
  for (int openPercent : {1, 0}) {
    for (Which which : {Which::ByDate, Which::ByDoc}) {
      for (const ListKey& k : listKeys(which)) {
        // With none open the list by date is empty: it opens the form (none
        // here) and closes, so only its opening can be measured.
        if (which == Which::ByDate && openPercent == 0 && k.measured >= 0) continue;
        const std::string name = std::string(which == Which::ByDate ? "SHO_DATE" : "SHO_DOC") + "/open" +
                                 std::to_string(openPercent) + "/" + k.name;
        benchmark::RegisterBenchmark(name.c_str(), [which, openPercent, &k](benchmark::State& s) {
          runOperation(s, which, openPercent, k);
        })->UseManualTime()->Unit(benchmark::kMicrosecond);
      }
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
