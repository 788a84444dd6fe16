// Writing with synchronous=FULL: adds and puts per second for one process,
// and adds by four processes at once on one file. Works on a copy of the
// N-assignment data set (default one million), so the indexes are as deep
// as in real use and the kept data set stays as generated.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "bench/bench_data.h"
#include "bench/worker_processes.h"

namespace {

using dw::engine::RecordFile;
using Clock = std::chrono::steady_clock;

// A private copy of the data set's TRACK.DAT, made once per program run.
const std::string& workingCopy() {
  static const std::string path = [] {
    const std::string src = dw::bench::ensureData(dw::bench::benchN(), 33) + "/TRACK.DAT";
    const std::string dst = dw::bench::benchRoot() + "/write-copy.DAT";
    for (const char* s : {"", "-wal", "-shm"}) std::remove((dst + s).c_str());
    if (std::system(("cp --reflink=auto '" + src + "' '" + dst + "'").c_str()) != 0) std::abort();
    ::sync();  // the copy's own writing must not slow the measured writes
    return dst;
  }();
  return path;
}

dw::TrackRecord sample(std::mt19937& rng) {
  dw::TrackRecord r;
  r.DATE = dw::bench::kToday - static_cast<double>(rng() % 3650);
  r.DOC_NUMBER = static_cast<double>(rng() % 9999);
  r.FIXED = "NO";
  r.PROBLEM = "New problem";
  return r;
}

const std::string kMemo(dw::kTrackMemoSize, ' ');

void BM_AddOneProcess(benchmark::State& state) {
  RecordFile f(dw::trackLayout(), workingCopy());
  if (!f.open()) state.SkipWithError("open failed");
  std::mt19937 rng(3);
  for (auto _ : state) {
    auto img = sample(rng).image();
    if (!f.add(img, dw::bench::bytes(kMemo))) state.SkipWithError("add failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddOneProcess)->MinTime(3)->UseRealTime();

void BM_PutOneProcess(benchmark::State& state) {
  RecordFile f(dw::trackLayout(), workingCopy());
  if (!f.open()) state.SkipWithError("open failed");
  std::mt19937 rng(5);
  dw::TrackRecord::Image img{};
  std::vector<std::uint8_t> memo(dw::kTrackMemoSize);
  const auto n = static_cast<std::uint32_t>(dw::bench::benchN());
  for (auto _ : state) {
    // The form's write: hold, re-read by position, write back.
    const auto pos = static_cast<dw::engine::RecPos>(1 + rng() % n);
    if (!f.hold() || !f.getByPosition(pos, img, memo)) {
      f.release();
      continue;
    }
    dw::TrackRecord r;
    r.decode(img);
    r.TOTAL_TIME += 1;
    img = r.image();
    if (!f.put(img, memo)) state.SkipWithError("put failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutOneProcess)->MinTime(3)->UseRealTime();

// Four processes add for a few seconds each; the counter is the total rate.
void BM_AddFourProcesses(benchmark::State& state) {
  const std::string& path = workingCopy();
  constexpr int kProcs = 4;
  const auto window = std::chrono::seconds(4);
  for (auto _ : state) {
    const dw::bench::Tally t = dw::bench::inProcesses(kProcs, [&](int p) {
      dw::bench::Tally adds;
      RecordFile f(dw::trackLayout(), path);
      std::mt19937 rng(100 + p);
      if (!f.open()) return adds;
      const auto end = Clock::now() + window;
      while (Clock::now() < end) {
        auto img = sample(rng).image();
        f.add(img, dw::bench::bytes(kMemo)) ? ++adds.done : ++adds.failed;
      }
      return adds;
    });
    state.counters["adds_per_s"] = static_cast<double>(t.done) / static_cast<double>(window.count());
    state.counters["failed_adds"] = static_cast<double>(t.failed);
  }
}
BENCHMARK(BM_AddFourProcesses)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
