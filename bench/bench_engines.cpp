// The two engines side by side in one run, at N assignments ($DESK_BENCH_N,
// default 1,000,000) dated over the ten years up to today: the SQLite files
// of the benchmark data set, and the same records moved by deskmove's copy
// into a PostgreSQL server on this machine. The ratio is the database
// engine's time over the file engine's (for saves: its rate over theirs).
//   - list keys: both assignment lists driven as a user drives them (opening,
//     PgDn, PgUp, Ctrl-PgDn, Ctrl-PgUp, Down on the bottom row, a locator
//     jump; bench/list_keys.h), the median time of each key; target within
//     3x. For reference, the engine's single steps beneath them (positioning
//     at a key value and reading, next and previous one record on the date
//     key, the DOC number key and the open-assignments filter): on the server
//     each is one round trip, which the lists spend only on Down and Up;
//   - saves by four and eight processes at once, each on records of its own
//     (read, hold, re-read, write back, as the form saves): at least as many
//     per second; target ratio >= 1;
//   - the three assignment reports over the last 14 days through the command
//     line entry point; both engines must write the same bytes; target
//     within 2x.
//
//   bench_engines [seconds]     (each measurement runs that long per engine,
//                               in turns with the other; default 6)
//
// The server is a throwaway cluster (tests/support/pg_cluster.sh) in
// $DESK_BENCH_DIR/pgcluster, started when none runs there and left running
// for the next run (stop it with "pg_cluster.sh stop DIR"). Each data set is
// loaded once into a schema named after it, with the server's fsync on for
// the measurements (the server is restarted so), so a save is as durable as
// the file engine's.
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_server.h"
#include "bench/list_keys.h"
#include "bench/worker_processes.h"
#include "platform/clock.h"
#include "platform/date.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/record_store.h"
#include "records/keys.h"
#include "reports/cli/command_line_report.h"
#include "tests/support/server_sql.h"

namespace dw::bench {
namespace {

using Clock = std::chrono::steady_clock;
using engine::RecordFile;
using test::serverSql;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ---- the server

std::string clusterDir() { return benchRoot() + "/pgcluster"; }
std::string dataDir() { return firstLine(clusterDir() + "/cluster") + "/data"; }

// pg_ctl on the cluster's data, as the server's user; true on success.
bool pgCtl(const std::string& action) {
  const std::string command = std::string(::geteuid() == 0 ? "runuser -u postgres -- " : "") +
                              "\"$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)/pg_ctl\" -D " + dataDir() +
                              " -w -t 120 " + action + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

// The server's own options (socket, port, settings) as it was last started.
std::string serverOptions() {
  std::ifstream in(dataDir() + "/postmaster.opts");
  std::string opts;
  std::getline(in, opts);
  const auto at = opts.find("\"-k\"");
  return at == std::string::npos ? std::string() : opts.substr(at);
}

// The cluster's connection string. A cluster that is there but stopped is
// started again with its data; only when there is none is a new one made.
std::string cluster() {
  const std::string conninfo = firstLine(clusterDir() + "/conninfo");
  if (!conninfo.empty() && serverSql(conninfo, "SELECT 1").empty()) return conninfo;
  const std::string opts = serverOptions();
  if (!conninfo.empty() && !opts.empty()) {
    std::fprintf(stderr, "starting the PostgreSQL cluster in %s again ...\n", dataDir().c_str());
    if (pgCtl("-l " + dataDir() + "/../server.log -o '" + opts + "' start") && serverSql(conninfo, "SELECT 1").empty())
      return conninfo;
  }
  std::fprintf(stderr, "starting a new PostgreSQL cluster for %s ...\n", clusterDir().c_str());
  const std::string start = "bash " DESK_SOURCE_DIR "/tests/support/pg_cluster.sh start " + clusterDir();
  if (std::system(start.c_str()) != 0) std::exit(1);
  return firstLine(clusterDir() + "/conninfo");
}

// The test cluster runs without fsync; for these measurements a commit must
// reach the disk as the file engine's does, so the server is restarted with
// fsync on (a setting of its command line, which no configuration file
// overrides).
void makeDurable(const std::string& server) {
  std::string fsync;
  serverSql(server, "SHOW fsync", &fsync);
  if (fsync == "on") return;
  std::string opts = serverOptions();
  const auto at = opts.find("fsync=off");
  if (at == std::string::npos) return;
  opts.replace(at, 9, "fsync=on");
  std::fprintf(stderr, "restarting the server with fsync on ...\n");
  if (!pgCtl("-m fast stop") || !pgCtl("-l " + dataDir() + "/../server.log -o '" + opts + "' start") ||
      !serverSql(server, "SELECT 1").empty())
    fail("restarting the server");
}

std::vector<const engine::FileLayout*> layouts() { return {&trcodeLayout(), &trackLayout(), &clientsLayout()}; }

// The data set `dir` in a schema of its own (its folder's name), loaded by
// deskmove's copy when the schema is missing or unfinished. Returns the
// connection string that leads to it.
std::string loaded(const std::string& server, const std::string& dir) {
  std::string schema = "bench_" + dir.substr(dir.rfind('/') + 1);
  std::replace(schema.begin(), schema.end(), '-', '_');
  const std::string conninfo = server + " options='-c search_path=" + schema + "'";
  std::string done;
  if (serverSql(server, "SELECT count(*) FROM pg_tables WHERE schemaname = '" + schema +
                            "' AND tablename = 'bench_loaded'", &done).empty() && done == "1")
    return conninfo;
  if (const std::string p = serverSql(server, "DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema);
      !p.empty()) {
    std::fprintf(stderr, "%s", p.c_str());
    std::exit(1);
  }
  std::fprintf(stderr, "loading %s into schema %s with deskmove's copy ...\n", dir.c_str(), schema.c_str());
  const auto t0 = Clock::now();
  moveIntoDatabase(dir, conninfo);
  std::fprintf(stderr, "loaded in %.1f s\n", seconds(Clock::now() - t0));
  // Fresh statistics, as the server's autovacuum would have them soon after.
  for (const engine::FileLayout* l : layouts()) serverSql(conninfo, "VACUUM ANALYZE " + l->table);
  serverSql(conninfo, "CREATE TABLE bench_loaded ()");
  return conninfo;
}

// ---- one engine

struct Side {
  const char* name;
  std::string setting;  // DESK_DATABASE; empty for the files
  std::string dir;      // the data set's folder (the file engine's files)

  std::unique_ptr<RecordFile> track() const {
    return std::make_unique<RecordFile>(setting.empty() ? engine::makeFileStore(trackLayout(), dir + "/TRACK.DAT")
                                                        : engine::makeDatabaseStore(trackLayout(), setting));
  }
  void choose() const {
    if (setting.empty()) ::unsetenv(engine::kDatabaseVariable);
    else ::setenv(engine::kDatabaseVariable, setting.c_str(), 1);
  }
};

// Runs `op` for about `window` seconds; the time of one call.
double perOp(double window, const std::function<void()>& op) {
  long n = 0;
  const auto t0 = Clock::now();
  const auto end = t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(window));
  do {
    for (int i = 0; i < 16; ++i) op();
    n += 16;
  } while (Clock::now() < end);
  return seconds(Clock::now() - t0) / static_cast<double>(n);
}

// A random point of the date or DOC number key.
std::vector<std::uint8_t> keyImage(std::mt19937& rng, double lastDate) {
  TrackRecord k;
  k.clear(ClearTo::Low);
  k.DATE = lastDate - static_cast<double>(rng() % kDays);
  k.DOC_NUMBER = static_cast<double>(1 + rng() % 9999);
  auto img = k.image();
  return {img.begin(), img.end()};
}

struct ListStep {
  const char* name;
  std::function<double(RecordFile&, std::mt19937&)> timeOne;  // seconds per operation
};

std::vector<ListStep> listSteps(double window, double lastDate) {
  static std::vector<std::uint8_t> img(trackLayout().recordSize), memo(trackLayout().memoSize);
  const engine::RowFilter open = engine::RowFilter().equal(static_cast<int>(TraField::FIXED), "NO");
  auto position = [=](int key) {
    return [=](RecordFile& f, std::mt19937& rng) {
      return perOp(window, [&] {
        auto k = keyImage(rng, lastDate);
        if (!f.setBefore(key, k) || (!f.next(img, memo) && errorCode() != 33)) fail("positioning");
      });
    };
  };
  // Steps one record at a time from random points, as a list pages.
  auto steps = [=](int key, bool forward, engine::RowFilter filter) {
    return [=](RecordFile& f, std::mt19937& rng) {
      int left = 0;
      return perOp(window, [&] {
        if (left == 0) {
          auto k = keyImage(rng, lastDate);
          if (!f.setBefore(key, k)) fail("positioning");
          left = 60;
        }
        --left;
        if (!(forward ? f.next(img, memo, filter) : f.previous(img, memo, filter))) {
          if (errorCode() != 33) fail("stepping");
          left = 0;
        }
      });
    };
  };
  const int date = TRA_SUPER_KEY.index, doc = TRA_DOC_KEY.index;
  return {
      {"position at a date, read", position(date)},
      {"position at a DOC#, read", position(doc)},
      {"next, date key", steps(date, true, {})},
      {"previous, date key", steps(date, false, {})},
      {"next, DOC# key", steps(doc, true, {})},
      {"previous, DOC# key", steps(doc, false, {})},
      {"next, open assignments", steps(date, true, open)},
      {"previous, open assignments", steps(date, false, open)},
  };
}

// TRACK.DAT of the data set open on one side, as the program opens it.
void openTrackOn(const Side& side) {
  closeDataFiles();
  side.choose();
  if (!TRACK_FILE.open()) fail("opening TRACK");
}

// The median time of one list key, run over and over for about `window`.
double listKeyTime(Which which, const ListKey& k, double window) {
  std::vector<double> times;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(window));
  do {
    const auto t = timeListKey(which, k, false);
    if (!t) fail("the list closed early");
    times.push_back(t->seconds);
  } while (Clock::now() < end || times.size() < 5);
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  return times[times.size() / 2];
}

// Saves per second by `procs` processes at once, each on records of its own.
double savesPerSecond(const Side& side, int procs, double window, long n) {
  const Tally t = inProcesses(procs, [&](int p) {
    Tally saves;
    auto f = side.track();
    if (!f->open()) return saves;
    std::vector<std::uint8_t> img(trackLayout().recordSize), memo(trackLayout().memoSize);
    std::mt19937 rng(1000 + p);
    const long share = n / procs;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(window));
    while (Clock::now() < end) {
      const auto pos = static_cast<engine::RecPos>(1 + p * share + static_cast<long>(rng() % share));
      // The form's save: the record read, held, read again to compare,
      // written back (with the same bytes: the data set stays as it is).
      if (f->getByPosition(pos, img, memo) && f->hold() && f->getByPosition(pos, img, memo) && f->put(img, memo)) {
        ++saves.done;
      } else {
        ++saves.failed;
        f->release();
      }
    }
    return saves;
  });
  if (t.failed > 0) std::fprintf(stderr, "%s: %ld saves failed\n", side.name, t.failed);
  return static_cast<double>(t.done) / window;
}

// The best wall time of `runs` runs of a report; its output in `bytes`.
double reportTime(const Side& side, const char* report, int runs, std::string& bytes) {
  side.choose();
  // The header's date and time are those of one moment for every run, so
  // that both engines' reports can be compared byte for byte.
  const CivilDate d = civilDate(todayDayNumber());
  setClockSource([d] { return DateTime{d.year, d.month, d.day, 12, 0, 0, 0}; });
  const std::string out = benchRoot() + "/engines-report.txt";
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    std::remove(out.c_str());
    const auto t0 = Clock::now();
    if (runCommandLineReport(report, out) != 0) fail(report);
    best = std::min(best, seconds(Clock::now() - t0));
  }
  std::ifstream in(out, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  std::remove(out.c_str());
  ::unsetenv(engine::kDatabaseVariable);
  setClockSource({});
  return best;
}

void row(const char* what, double files, double db, const char* unit, double ratio, bool holds, const char* target) {
  std::printf("%-32s %12.1f %12.1f %-8s %7.2f   %s %s\n", what, files, db, unit, ratio, target,
              holds ? "holds" : "MISSED");
  std::fflush(stdout);
}

constexpr int kTurns = 6;

int run(double window) {
  const long n = benchN();
  const std::string dir = ensureData(n, 33, Dating::UpToToday);
  const std::string server = cluster();
  const std::string conninfo = loaded(server, dir);
  makeDurable(server);
  std::string fsync;
  serverSql(server, "SHOW fsync", &fsync);
  if (::chdir(dir.c_str()) != 0) fail("chdir");

  const Side files{"files", "", dir};
  const Side db{"database", conninfo, dir};
  bool allHold = true;
  std::printf("%ld assignments: files in %s, database %s (fsync %s)\n\n", n, dir.c_str(), conninfo.c_str(),
              fsync.c_str());
  std::printf("%-32s %12s %12s %-8s %7s   %s\n", "", "files", "database", "", "ratio", "target");

  for (Which which : {Which::ByDate, Which::ByDoc}) {
    for (const ListKey& k : listKeys(which)) {
      double tf = 1e9, td = 1e9;
      for (int t = 0; t < kTurns; ++t) {
        openTrackOn(files);
        tf = std::min(tf, listKeyTime(which, k, window / kTurns));
        openTrackOn(db);
        td = std::min(td, listKeyTime(which, k, window / kTurns));
      }
      closeDataFiles();
      ::unsetenv(engine::kDatabaseVariable);
      const bool holds = td <= 3 * tf;
      allHold = allHold && holds;
      const std::string what = std::string(which == Which::ByDate ? "open by date, " : "all by DOC#, ") + k.name;
      row(what.c_str(), tf * 1e6, td * 1e6, "us/key", td / tf, holds, "<= 3x");
    }
  }
  std::printf("engine steps beneath the lists, for reference:\n");
  const double lastDate = static_cast<double>(todayDayNumber());
  {
    auto f = files.track(), d = db.track();
    if (!f->open() || !d->open()) fail("open");
    // The machine is shared: each engine runs in turns with the other, and
    // the best turn of each counts.
    for (const ListStep& s : listSteps(window / kTurns, lastDate)) {
      std::mt19937 r1(42), r2(42);
      double tf = 1e9, td = 1e9;
      for (int t = 0; t < kTurns; ++t) {
        tf = std::min(tf, s.timeOne(*f, r1));
        td = std::min(td, s.timeOne(*d, r2));
      }
      std::printf("  %-30s %12.1f %12.1f %-8s %7.2f\n", s.name, tf * 1e6, td * 1e6, "us/op", td / tf);
    }
  }
  for (int procs : {4, 8}) {
    double sf = 0, sd = 0;
    for (int t = 0; t < kTurns / 2; ++t) {
      sf = std::max(sf, savesPerSecond(files, procs, window / (kTurns / 2), n));
      sd = std::max(sd, savesPerSecond(db, procs, window / (kTurns / 2), n));
    }
    const bool holds = sd >= sf;
    allHold = allHold && holds;
    const std::string what = "saves, " + std::to_string(procs) + " processes";
    row(what.c_str(), sf, sd, "saves/s", sd / sf, holds, ">= 1x");
  }
  const int runs = 5;
  for (const char* report : {"date", "time", "problems"}) {
    std::string bf, bd;
    const double tf = reportTime(files, report, runs, bf), td = reportTime(db, report, runs, bd);
    const bool same = bf == bd && !bf.empty();
    const bool holds = td <= 2 * tf && same;
    allHold = allHold && holds;
    const std::string what = std::string("report ") + report + ", 14 days" + (same ? "" : " (OUTPUT DIFFERS)");
    row(what.c_str(), tf * 1e3, td * 1e3, "ms", td / tf, holds, "<= 2x");
  }
  return allHold ? 0 : 3;
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 6.0;
  return dw::bench::run(window);
}
