// The database engine over a network link, beside the file engine in the
// same run: each list key of both assignment lists (bench/list_keys.h), the
// start-up's opening of the three files and the form's save (read, hold,
// re-read, write), with the round trips each costs counted at a loopback
// proxy (tests/support/link_proxy.h) and its time with 0, 1, 5 and 20 ms
// added each way; and command-line reports and the export, start-up
// included. Targets at 20 ms each way: every list key under 100 ms, a save
// under 150 ms, the start-up under 400 ms, a report or export within 1.5x
// its time on the loopback plus the start-up's.
//
//   bench_network [runs]     (the median of that many runs per figure; default 5)
//
// $DESK_BENCH_N assignments (default 20,000) dated over the ten years up to
// today: the benchmark data set's files, copied by deskmove's copy into a
// throwaway cluster (tests/support/pg_cluster.sh) in
// $DESK_BENCH_DIR/netcluster, started for the run and stopped after it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_server.h"
#include "bench/list_keys.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/record_store.h"
#include "records/open_files.h"
#include "reports/cli/command_line_report.h"
#include "reports/export/csv_export.h"
#include "tests/support/link_proxy.h"
#include "tests/support/server_sql.h"

namespace dw::bench {
namespace {

using Clock = std::chrono::steady_clock;
using engine::RecordFile;

// The data set's files copied into the cluster's schema "net".
void load(const std::string& dir, const std::string& conninfo) {
  moveIntoDatabase(dir, conninfo);
  for (const char* t : {"track", "clients", "trcode"}) test::serverSql(conninfo, std::string("VACUUM ANALYZE ") + t);
}

struct Figure {
  double ms = 0;
  long trips = 0;
};

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Round trips since `from` at the proxy; 0 on the files.
struct Counter {
  test::LinkProxy* proxy = nullptr;
  std::int64_t now() const { return proxy ? proxy->roundTrips() : 0; }
};

Figure startUp(const Counter& c, int runs) {
  std::vector<double> ms;
  long trips = 0;
  for (int r = 0; r < runs; ++r) {
    closeDataFiles();
    const auto before = c.now();
    const auto t0 = Clock::now();
    setOpenOrder(OpenOrder::Tracking);
    // As the programs open them: their connections made together first.
    engine::connectAhead(3);
    for (DataFile* f : filesInOpenOrder())
      if (!f->open()) fail("opening the data files");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    trips = c.now() - before;
  }
  return {median(ms), trips};
}

Figure listKey(const Counter& c, Which which, const ListKey& k, int runs) {
  std::vector<double> ms;
  long trips = 0;
  for (int r = 0; r < runs; ++r) {
    const auto t = timeListKey(which, k, c.proxy != nullptr, [&c] { return c.now(); });
    if (!t) fail("the list closed early");
    ms.push_back(t->seconds * 1000);
    trips = static_cast<long>(t->steps);
  }
  return {median(ms), trips};
}

// The form's save of one record: read, hold, read again to compare, write.
Figure save(const Counter& c, int runs) {
  std::vector<double> ms;
  long trips = 0;
  auto& f = TRACK_FILE.engine();
  std::vector<std::uint8_t> img(trackLayout().recordSize), memo(trackLayout().memoSize);
  for (int r = 0; r < runs; ++r) {
    const auto pos = static_cast<engine::RecPos>(1 + r);
    if (!f.getByPosition(pos, img, memo)) fail("reading");
    const auto before = c.now();
    const auto t0 = Clock::now();
    if (!f.hold() || !f.getByPosition(pos, img, memo) || !f.put(img, memo)) fail("saving");
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    trips = c.now() - before;
  }
  return {median(ms), trips};
}

// A command-line report or export as a script runs it (its own start-up
// included), written to a scratch file.
Figure commandLine(const Counter& c, bool report, const char* name, int runs) {
  std::vector<double> ms;
  long trips = 0;
  const std::string out = benchRoot() + "/network-output.txt";
  for (int r = 0; r < runs; ++r) {
    closeDataFiles();
    std::remove(out.c_str());
    const auto before = c.now();
    const auto t0 = Clock::now();
    if ((report ? runCommandLineReport(name, out) : runCsvExport(name, out)) != 0) fail(name);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    trips = c.now() - before;
  }
  std::remove(out.c_str());
  return {median(ms), trips};
}

struct Row {
  std::string name;
  double targetMs;  // at 20 ms each way
  Figure files;
  std::vector<Figure> db;  // per delay
};

int run(int runs) {
  const long n = envLong("DESK_BENCH_N", 20000);
  const std::string dir = ensureData(n, 33, Dating::UpToToday);
  const ThrowawayCluster cluster(benchRoot() + "/netcluster");
  const std::string tcp = cluster.conninfoTcp;
  const int port = std::atoi(tcp.c_str() + tcp.find("port=") + 5);
  test::serverSql(tcp, "CREATE SCHEMA net");
  const std::string direct = tcp + " options='-c search_path=net'";
  std::fprintf(stderr, "loading %ld assignments ...\n", n);
  load(dir, direct);

  test::LinkProxy proxy(port);
  const std::string through = "host=127.0.0.1 port=" + std::to_string(proxy.port()) +
                              " user=desk dbname=postgres options='-c search_path=net'";
  const std::vector<int> delays = {0, 1, 5, 20};
  std::vector<Row> rows;
  auto measureAll = [&](const Counter& c, auto put) {
    put(0, "start-up (3 files)", 400.0, startUp(c, runs));
    int i = 1;
    for (Which which : {Which::ByDate, Which::ByDoc})
      for (const ListKey& k : listKeys(which)) {
        const std::string name = std::string(which == Which::ByDate ? "open by date, " : "all by DOC#, ") + k.name;
        put(i++, name, 100.0, listKey(c, which, k, runs));
      }
    put(i++, "save (hold, re-read, write)", 150.0, save(c, runs));
    closeDataFiles();
    // No targets of their own: over the link they should cost at most 1.5x
    // their loopback time plus the start-up's.
    put(i++, "report date (command line)", 0, commandLine(c, true, "date", runs));
    put(i++, "report time (command line)", 0, commandLine(c, true, "time", runs));
    put(i++, "export track (command line)", 0, commandLine(c, false, "track", runs));
  };

  if (::chdir(dir.c_str()) != 0) fail("chdir");
  ::unsetenv(engine::kDatabaseVariable);
  measureAll(Counter{}, [&](int i, const std::string& name, double target, Figure f) {
    if (static_cast<int>(rows.size()) <= i) rows.resize(static_cast<std::size_t>(i) + 1);
    rows[static_cast<std::size_t>(i)].name = name;
    rows[static_cast<std::size_t>(i)].targetMs = target;
    rows[static_cast<std::size_t>(i)].files = f;
  });
  ::setenv(engine::kDatabaseVariable, through.c_str(), 1);
  for (int d : delays) {
    proxy.setDelay(std::chrono::milliseconds(d));
    measureAll(Counter{&proxy}, [&](int i, const std::string&, double, Figure f) {
      rows[static_cast<std::size_t>(i)].db.push_back(f);
    });
  }
  ::unsetenv(engine::kDatabaseVariable);

  std::printf("%ld assignments; database through a loopback proxy adding the delay each way; median of %d runs\n\n", n,
              runs);
  std::printf("%-34s %6s %9s", "", "trips", "files ms");
  for (int d : delays) std::printf(" %7s", (std::to_string(d) + "ms").c_str());
  std::printf("   target at 20 ms\n");
  bool allHold = true;
  for (const Row& r : rows) {
    std::printf("%-34s %6ld %9.2f", r.name.c_str(), r.db[0].trips, r.files.ms);
    for (const Figure& f : r.db) std::printf(" %7.1f", f.ms);
    if (r.targetMs <= 0) {
      // Within 1.5x the loopback's time plus the start-up's at 20 ms.
      const double bound = 1.5 * r.db.front().ms + rows.front().db.back().ms;
      const bool holds = r.db.back().ms <= bound;
      allHold = allHold && holds;
      std::printf("   <= %.0f ms %s\n", bound, holds ? "holds" : "MISSED");
      continue;
    }
    const bool holds = r.db.back().ms < r.targetMs;
    allHold = allHold && holds;
    std::printf("   < %.0f ms %s\n", r.targetMs, holds ? "holds" : "MISSED");
  }
  std::printf("\n(trips: round trips counted at the proxy with no delay; a delay of d ms each way adds about 2d ms "
              "per trip)\n");
  if (::chdir("/") != 0) fail("chdir");
  return allHold ? 0 : 1;
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  return dw::bench::run(runs);
}
