// What the history of assignments costs a save: the form's save (hold,
// re-read by position, write back) per second with the history written and
// with it switched off, by one process and by four at once, on files and on
// a throwaway PostgreSQL cluster; the ratio is the target (>= 0.70). Then
// the space each version takes.
//
//   bench_history [records] [seconds per run]     (default 20000, 2)
//
// Data in $DESK_BENCH_DIR/history (default /tmp/deskwatch-bench/history).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_server.h"
#include "bench/worker_processes.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/settings.h"
#include "records/history_record.h"

namespace {

using dw::engine::RecordFile;
using Clock = std::chrono::steady_clock;
using MakeFile = std::function<std::unique_ptr<RecordFile>(const dw::engine::FileLayout&)>;

const std::string kMemo = [] {
  // An explanation of two short lines; DESK_BENCH_NO_MEMO: none at all.
  std::string m = std::getenv("DESK_BENCH_NO_MEMO") ? "" : "The printer on the second floor jams on every second page.\r\nTried a new tray.";
  m.resize(dw::kTrackMemoSize, ' ');
  return m;
}();

void fill(const MakeFile& make, long records) {
  auto f = make(dw::trackLayout());
  if (!f->create() || !f->open() || !f->beginBatch()) dw::bench::fail("making TRACK");
  dw::engine::setHistoryWrites(false);  // the data set, not changes to measure
  for (long i = 0; i < records; ++i) {
    dw::TrackRecord r;
    r.DOC_NUMBER = static_cast<double>(i + 1);
    r.DATE = dw::bench::kToday - static_cast<double>(i % 3650);
    r.FIXED = "NO";
    r.CLIENT_LN = "SMITH";
    r.PROBLEM = "Printer jams";
    auto img = r.image();
    if (!f->add(img, dw::bench::bytes(kMemo))) dw::bench::fail("adding");
  }
  if (!f->commitBatch()) dw::bench::fail("committing");
  dw::engine::setHistoryWrites(true);
}

// Saves per second over `seconds` by `procs` processes, each changing
// assignments at random as the form saves them.
double saveRate(const MakeFile& make, long records, int procs, int seconds, bool history) {
  const auto window = std::chrono::seconds(seconds);
  const dw::bench::Tally t = dw::bench::inProcesses(procs, [&](int p) {
    dw::engine::setHistoryWrites(history);
    dw::engine::setStation({"bench", "bench-host"});
    dw::bench::Tally saves;
    auto f = make(dw::trackLayout());
    if (!f->open()) return saves;
    std::mt19937 rng(static_cast<unsigned>(7 + p + (history ? 100 : 0)));
    dw::TrackRecord::Image img{};
    std::vector<std::uint8_t> memo(dw::kTrackMemoSize);
    const auto end = Clock::now() + window;
    while (Clock::now() < end) {
      const auto pos = static_cast<dw::engine::RecPos>(1 + rng() % static_cast<unsigned>(records));
      if (!f->hold() || !f->getByPosition(pos, img, memo)) {
        f->release();
        ++saves.failed;
        continue;
      }
      dw::TrackRecord r;
      r.decode(img);
      r.TOTAL_TIME += 1;
      r.PRIORITY = static_cast<double>(rng() % 9);
      img = r.image();
      f->put(img, memo) ? ++saves.done : ++saves.failed;
    }
    return saves;
  });
  if (t.failed > t.done / 100) std::fprintf(stderr, "  (%ld saves failed)\n", t.failed);
  return static_cast<double>(t.done) / seconds;
}

long historyCount(const MakeFile& make) {
  auto h = make(dw::historyLayout());
  if (!h->open()) dw::bench::fail("opening the history");
  return static_cast<long>(h->count());
}

void compare(const char* engine, const MakeFile& make, long records, int seconds,
             const std::function<double()>& historyBytes) {
  std::printf("%s, %ld assignments:\n", engine, records);
  for (int procs : {1, 4}) {
    // Runs without and with the history in pairs, the order turning each
    // round: the ratio of each pair, and their median, so that the load of
    // the machine drifting meanwhile weighs on both sides alike.
    constexpr int kRounds = 5;
    std::vector<double> ratios;
    double off = 0, on = 0;
    for (int round = 0; round < kRounds; ++round) {
      const bool historyFirst = round % 2 == 1;
      const double a = saveRate(make, records, procs, seconds, historyFirst);
      const double b = saveRate(make, records, procs, seconds, !historyFirst);
      const double without = historyFirst ? b : a, with = historyFirst ? a : b;
      off += without / kRounds;
      on += with / kRounds;
      ratios.push_back(without > 0 ? with / without : 0);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %d process%s: %8.0f saves/s without history, %8.0f with (means); median ratio %.2f, range %.2f-%.2f"
                " (target >= 0.70)\n",
                procs, procs == 1 ? "  " : "es", off, on, ratios[kRounds / 2], ratios.front(), ratios.back());
  }
  const long entries = historyCount(make);
  std::printf("  %ld versions in the history, %.0f bytes each\n\n", entries,
              entries ? historyBytes() / static_cast<double>(entries) : 0.0);
}

long fileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 20000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 2;
  if (records < 1 || seconds < 1) {
    std::fprintf(stderr, "usage: bench_history [records] [seconds per run]\n");
    return 2;
  }
  ::mkdir(dw::bench::benchRoot().c_str(), 0777);
  const std::string dir = dw::bench::benchRoot() + "/history";
  if (std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/files'").c_str()) != 0) dw::bench::fail("making the folder");

  const std::string track = dir + "/files/TRACK.DAT";
  const MakeFile onFiles = [&](const dw::engine::FileLayout& l) {
    return std::make_unique<RecordFile>(dw::engine::makeFileStore(l, track));
  };
  fill(onFiles, records);
  const long before = fileBytes(track);
  compare("Files (SQLite)", onFiles, records, seconds, [&] {
    // The file grows by the entries (the journal folded in first).
    auto f = onFiles(dw::trackLayout());
    f->open();
    f->close();
    return static_cast<double>(fileBytes(track) + fileBytes(track + "-wal") - before);
  });

  dw::bench::ThrowawayCluster cluster(dir + "/cluster");
  const MakeFile onServer = [&](const dw::engine::FileLayout& l) {
    return std::make_unique<RecordFile>(dw::engine::makeDatabaseStore(l, cluster.conninfo));
  };
  fill(onServer, records);
  compare("PostgreSQL (local socket)", onServer, records, seconds, [&] {
    std::string out;
    const std::string cmd = "psql '" + cluster.conninfo + "' -XAtc \"SELECT pg_total_relation_size('history')\"";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, p)) out = line;
      ::pclose(p);
    }
    return std::atof(out.c_str());
  });
  return 0;
}
