// Reading in key order at N (default one million) assignments: next and
// previous, positioning at a key value, and the open-assignments list's
// filtered next (FIXED = "NO", 1 % of the records), with and without the
// index made for it.
#include <benchmark/benchmark.h>

#include <random>

#include "bench/bench_data.h"
#include "records/keys.h"

namespace {

using dw::engine::RecordFile;

struct Track {
  explicit Track(int openPercent) : file(dw::trackLayout(), dw::bench::ensureData(dw::bench::benchN(), openPercent) + "/TRACK.DAT") {
    if (!file.open()) std::abort();
  }
  RecordFile file;
  dw::TrackRecord::Image img{};
  std::vector<std::uint8_t> memo = std::vector<std::uint8_t>(dw::kTrackMemoSize);
};

void BM_NextInDateOrder(benchmark::State& state) {
  Track t(33);
  t.file.setStart(dw::TRA_SUPER_KEY.index);
  for (auto _ : state) {
    if (!t.file.next(t.img, t.memo)) t.file.setStart(dw::TRA_SUPER_KEY.index);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NextInDateOrder)->UseRealTime();

void BM_PreviousInDocOrder(benchmark::State& state) {
  Track t(33);
  t.file.setEnd(dw::TRA_DOC_KEY.index);
  for (auto _ : state) {
    if (!t.file.previous(t.img, t.memo)) t.file.setEnd(dw::TRA_DOC_KEY.index);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PreviousInDocOrder)->UseRealTime();

void BM_PositionAtDateAndRead(benchmark::State& state) {
  Track t(33);
  std::mt19937 rng(7);
  dw::TrackRecord key;
  for (auto _ : state) {
    key.DATE = dw::bench::kToday - static_cast<double>(rng() % 3650);
    key.DOC_NUMBER = static_cast<double>(rng() % 9999);
    auto img = key.image();
    t.file.setBefore(dw::TRA_SUPER_KEY.index, img);
    benchmark::DoNotOptimize(t.file.next(t.img, t.memo));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionAtDateAndRead)->UseRealTime();

// The open-assignments list: with 1 % open, each next() must find the next
// open record without stepping over the other 99 %.
void filteredNext(benchmark::State& state, int key) {
  Track t(1);
  dw::engine::RowFilter open;
  open.equal(static_cast<int>(dw::TraField::FIXED), "NO");
  t.file.setStart(key);
  for (auto _ : state) {
    if (!t.file.next(t.img, t.memo, open)) t.file.setStart(key);
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_FilteredNextOpenByDate(benchmark::State& state) { filteredNext(state, dw::TRA_SUPER_KEY.index); }
BENCHMARK(BM_FilteredNextOpenByDate)->UseRealTime();
// For comparison: the same filter in DOC order, where no index serves it
// and SQLite steps over the closed records inside the query.
void BM_FilteredNextOpenByDocWithoutIndex(benchmark::State& state) { filteredNext(state, dw::TRA_DOC_KEY.index); }
BENCHMARK(BM_FilteredNextOpenByDocWithoutIndex)->UseRealTime();

// A page of 15 open assignments after a row (the list's PgDn).
void BM_PageDownOpenByDate(benchmark::State& state) {
  Track t(1);
  dw::engine::RowFilter open;
  open.equal(static_cast<int>(dw::TraField::FIXED), "NO");
  t.file.setStart(dw::TRA_SUPER_KEY.index);
  for (auto _ : state) {
    int rows = 0;
    while (rows < 15 && t.file.next(t.img, t.memo, open)) ++rows;
    if (rows < 15) t.file.setStart(dw::TRA_SUPER_KEY.index);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PageDownOpenByDate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CountRecords(benchmark::State& state) {
  Track t(33);
  for (auto _ : state) benchmark::DoNotOptimize(t.file.count());
}
BENCHMARK(BM_CountRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
