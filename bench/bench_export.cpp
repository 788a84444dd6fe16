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
#include "bench/bench_timing.h"
#include "reports/export/csv_export.h"

namespace dw::bench {
namespace {

// 0 is no date.
std::string isoDate(const char* column) {
  return std::string("case when ") + column + " = 0 then '' else date" + julianDay(column) + " end";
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
