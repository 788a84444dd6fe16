// Start-up: opening the three data files, at 10,000 and at N (default one
// million) assignments. Opening reads the first bytes, the schema and the
// identity table only, so both take the same time.
#include <benchmark/benchmark.h>

#include "bench/bench_data.h"
#include "records/keys.h"

namespace {

void BM_OpenThreeFiles(benchmark::State& state) {
  const std::string dir = dw::bench::ensureData(state.range(0), 33);
  dw::engine::RecordFile track(dw::trackLayout(), dir + "/TRACK.DAT");
  dw::engine::RecordFile clients(dw::clientsLayout(), dir + "/CLIENTS.DAT");
  dw::engine::RecordFile trcode(dw::trcodeLayout(), dir + "/TRCODE.DAT");
  for (auto _ : state) {
    for (auto* f : {&trcode, &track, &clients}) {
      if (!f->open()) state.SkipWithError("open failed");
    }
    for (auto* f : {&trcode, &track, &clients}) f->close();
  }
  state.counters["records"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_OpenThreeFiles)->Arg(10000)->Arg(dw::bench::benchN())->Unit(benchmark::kMicrosecond)->UseRealTime();

// Opening and reading the first page of the date list: still independent of N.
void BM_OpenAndFirstPage(benchmark::State& state) {
  const std::string dir = dw::bench::ensureData(state.range(0), 33);
  dw::engine::RecordFile track(dw::trackLayout(), dir + "/TRACK.DAT");
  dw::TrackRecord::Image img{};
  std::vector<std::uint8_t> memo(dw::kTrackMemoSize);
  dw::engine::RowFilter open;
  open.equal(static_cast<int>(dw::TraField::FIXED), "NO");
  for (auto _ : state) {
    if (!track.open()) state.SkipWithError("open failed");
    track.setStart(dw::TRA_SUPER_KEY.index);
    for (int i = 0; i < 15 && track.next(img, memo, open); ++i) {
    }
    track.close();
  }
}
BENCHMARK(BM_OpenAndFirstPage)->Arg(10000)->Arg(dw::bench::benchN())->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
