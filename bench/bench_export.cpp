// The CSV export of the assignments at N records ($DESK_BENCH_N, default
// 1,000,000, the reports' data set; one in ten with an explanation), against
// the sqlite3 shell writing the same rows as CSV in the same order in the
// same run: text trimmed, dates as YYYY-MM-DD, the memo as the last column.
// Each figure is the best of R runs (wall time, and CPU time of this process
// or of the shell and its sqlite3).
//
//   bench_export [R]        (R defaults to 3)
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "bench/bench_data.h"
#include "reports/export/csv_export.h"

namespace dw::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double wall = std::numeric_limits<double>::max();
  double cpu = std::numeric_limits<double>::max();
  long long bytes = 0;
};

double cpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void measure(Timing& best, const std::string& output, int who, const std::function<bool()>& work) {
  std::remove(output.c_str());
  const double cpu0 = cpuSeconds(who);
  const auto t0 = Clock::now();
  if (!work()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - t0).count());
  best.cpu = std::min(best.cpu, cpuSeconds(who) - cpu0);
  struct stat st {};
  best.bytes = ::stat(output.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  std::remove(output.c_str());
}

// Day 0 is 28 December 1800, Julian day 2378857.5; 0 is no date.
std::string isoDate(const char* column) {
  return std::string("case when ") + column + " = 0 then '' else date(" + column + " + 2378857.5) end";
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  using namespace dw::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const long n = benchN();
  // The reports' data set: the export reads every record whatever its date.
  const std::string dir = ensureData(n, 33, Dating::UpToToday);
  if (dir.empty() || ::chdir(dir.c_str()) != 0) return 1;

  const std::string mineOut = benchRoot() + "/export-deskprnt.csv";
  const std::string theirsOut = benchRoot() + "/export-sqlite3.csv";
  const std::string sql = "select lan, doc_number, " + isoDate("date") +
                          ", tr_code, rtrim(client_ln), priority, rtrim(reassign), " + isoDate("date_fix") +
                          ", total_time, rtrim(fixed), rtrim(problem), rtrim(problem2), rtrim(comment1), "
                          "rtrim(comment2), rtrim(comment3), rtrim(comment4), rtrim(memo) "
                          "from track order by date, doc_number, pos";
  const std::string command = "sqlite3 -batch -csv -header TRACK.DAT \"" + sql + "\" > " + theirsOut;

  Timing mine, anchor;
  for (int r = 0; r < runs; ++r) {
    measure(mine, mineOut, RUSAGE_SELF, [&] { return dw::runCsvExport("track", mineOut) == 0; });
    measure(anchor, theirsOut, RUSAGE_CHILDREN, [&] { return std::system(command.c_str()) == 0; });
  }
  std::printf("export track, %ld assignments, best of %d\n", n, runs);
  std::printf("  deskprnt --export  %7.3f s wall  %7.3f s cpu  %12lld bytes\n", mine.wall, mine.cpu, mine.bytes);
  std::printf("  sqlite3 -csv       %7.3f s wall  %7.3f s cpu  %12lld bytes\n", anchor.wall, anchor.cpu, anchor.bytes);
  std::printf("  ratio              %7.2fx wall %7.2fx cpu\n", mine.wall / anchor.wall,
              mine.cpu / std::max(anchor.cpu, 1e-3));
  return 0;
}
