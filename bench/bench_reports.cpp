// The three reports over the assignments ("Assignments by Date", "Time
// Totals", "Problems / Fixes") at N assignments ($DESK_BENCH_N, default
// 1,000,000) dated over the ten years up to today, each written to a disk
// file by the command-line entry point (exactly the bytes the menu's disk
// file gets), side by side in the same run with the sqlite3 shell writing
// the same rows, formatted like the report, in key order to a file:
//   - the last 14 days (about 0.4 % of the assignments);
//   - every assignment (the report's clock pinned to a day before the first
//     assignment, so that all of them are "after today minus 14").
// Each figure is the best of R runs (wall time, and CPU time of the process
// or of the shell and its sqlite3); the ratios are checked against the
// targets: 14 days within 10x of sqlite3 and under a second, every
// assignment within 1.5x.
// A last line per selection shows the engine's share: the same records read
// into the record buffer with read-ahead (from the first date, the records
// before it counted), against sqlite3 selecting their columns to a file.
//
//   bench_reports [R]        (R defaults to 3)
//
// The data set is generated once (a couple of minutes at a million) under
// $DESK_BENCH_DIR and reused on the same day.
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
#include "platform/clock.h"
#include "platform/date.h"
#include "records/data_file.h"
#include "records/open_files.h"
#include "records/record_buffers.h"
#include "reports/cli/command_line_report.h"

namespace dw::bench {
namespace {

// Day numbers as the reports print them (m/dd/yy, the month's zero blank).
std::string dateText(const char* column) {
  const std::string jd = julianDay(column);
  return "printf('%2d/%s', cast(strftime('%m', " + jd + ") as integer), strftime('%d/%y', " + jd + "))";
}

std::string lineBreak(const char* codes) { return std::string("' || char(") + codes + ") || '"; }

// The rows of each report, formatted like its detail band.
std::string rowsSql(const std::string& report, long after) {
  std::string format, args;
  if (report == "date") {
    format = " %s   %2d        %4d  %3d    %-45s" + lineBreak("10, 13") + "%35s%-45s" + lineBreak("13, 10, 13");
    args = dateText("date") + ", priority, doc_number, tr_code, problem, '', problem2";
  } else if (report == "time") {
    format = " %s     %2d      %4d   %3d         %-15s     %3d" + lineBreak("13, 10, 13");
    args = dateText("date") + ", priority, doc_number, tr_code, client_ln, total_time";
  } else {
    format = "Client: %-15s                 DOC #%4d" + lineBreak("10, 13") + "%40s---------" + lineBreak("10, 10, 13") +
             "%22s%-45s |<--Problem" + lineBreak("10, 13") + "%s  (Start)     %-45s |" + lineBreak("10, 13") +
             "--------%14s%s" + lineBreak("10, 13") + "%s  (Fixed)     %-45s |" + lineBreak("10, 13") +
             "%22s%-45s |<--Solution" + lineBreak("10, 13") + "%22s%-45s |" + lineBreak("10, 13") + "%22s%-45s |" +
             lineBreak("13, 10, 13");
    args = "client_ln, doc_number, '', '', problem, " + dateText("date") + ", problem2, '', '" + std::string(45, '-') +
           "', " + dateText("date_fix") + ", comment1, '', comment2, '', comment3, '', comment4";
  }
  return "select printf('" + format + "', " + args + ") from track where date > " + std::to_string(after) +
         " order by date, doc_number";
}

long selectedRows(long after) {
  const std::string command = "sqlite3 -batch TRACK.DAT \"select count(*) from track where date > " +
                              std::to_string(after) + "\"";
  FILE* p = ::popen(command.c_str(), "r");
  long n = -1;
  if (p) {
    if (std::fscanf(p, "%ld", &n) != 1) n = -1;
    ::pclose(p);
  }
  return n;
}

// The records after a date, read as a report reads them; false on an error.
bool walkAfter(long after, long& read) {
  read = 0;
  for (DataFile* f : filesInOpenOrder())
    if (!f->open()) return false;
  TRACK_FILE.clearBuffer(ClearTo::Low);
  TRA.DATE = static_cast<double>(after + 1);
  const std::int64_t before = TRACK_FILE.countBefore(TRA_SUPER_KEY);
  TRACK_FILE.setReadAhead(true);
  bool ok = before >= 0 && TRACK_FILE.setBefore(TRA_SUPER_KEY);
  while (ok && !TRACK_FILE.eof()) {
    ok = TRACK_FILE.next();
    read += ok;
  }
  closeDataFiles();
  return ok;
}

void pinClockTo(std::int32_t day) {
  const CivilDate d = civilDate(day);
  setClockSource([d] { return DateTime{d.year, d.month, d.day, 12, 0, 0, 0}; });
}

struct Selection {
  const char* name;
  std::int32_t today;  // the report's today
  double target;       // the ratio to sqlite3 that must hold
  double wallLimit;    // seconds; 0: none
};

int run(int repetitions) {
  const long n = benchN();
  const std::string dir = ensureData(n, 33, Dating::UpToToday);
  if (::chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  const std::string ours = benchRoot() + "/report-ours.txt";
  const std::string theirs = benchRoot() + "/report-sqlite3.txt";
  const std::int32_t today = todayDayNumber();
  const std::int32_t beforeAll = today - kDays - 30;

  const Selection selections[] = {
      {"last 14 days", today, 10, 1.0},
      {"every assignment", beforeAll, 1.5, 0},
  };
  const char* const reports[][2] = {
      {"date", "Assignments by Date"}, {"time", "Time Totals"}, {"problems", "Problems / Fixes"}};

  std::printf("%ld assignments in %s, best of %d runs\n\n", n, dir.c_str(), repetitions);
  std::printf("%-20s %-17s %9s | %10s %10s %11s | %10s %10s %11s | %6s %6s | %s\n", "report", "selection", "rows",
              "ours wall", "ours cpu", "ours bytes", "sql wall", "sql cpu", "sql bytes", "wall x", "cpu x", "target");
  bool allHold = true;
  for (const Selection& s : selections) {
    const long after = s.today - 14;
    const long rows = selectedRows(after);
    for (const auto& report : reports) {
      Timing mine, anchor;
      const std::string sql = rowsSql(report[0], after);
      const std::string command = "sqlite3 -batch TRACK.DAT \"" + sql + "\" > " + theirs;
      for (int r = 0; r < repetitions; ++r) {
        measure(mine, ours, RUSAGE_SELF, [&] {
          pinClockTo(s.today);
          const int rc = runCommandLineReport(report[0], ours);
          setClockSource({});
          return rc == 0;
        });
        measure(anchor, theirs, RUSAGE_CHILDREN, [&] { return std::system(command.c_str()) == 0; });
      }
      const double wallRatio = mine.wall / anchor.wall;
      const double cpuRatio = mine.cpu / std::max(anchor.cpu, 1e-3);
      const bool holds = wallRatio <= s.target && (s.wallLimit == 0 || mine.wall < s.wallLimit);
      allHold = allHold && holds;
      char target[64];
      if (s.wallLimit > 0)
        std::snprintf(target, sizeof target, "<= %.1fx and < %.0f s: %s", s.target, s.wallLimit, holds ? "holds" : "MISSED");
      else
        std::snprintf(target, sizeof target, "<= %.1fx: %s", s.target, holds ? "holds" : "MISSED");
      std::printf("%-20s %-17s %9ld | %9.3fs %9.3fs %11lld | %9.3fs %9.3fs %11lld | %6.2f %6.2f | %s\n", report[1],
                  s.name, rows, mine.wall, mine.cpu, mine.bytes, anchor.wall, anchor.cpu, anchor.bytes, wallRatio,
                  cpuRatio, target);
      std::fflush(stdout);
    }
    Timing mine, anchor;
    long read = 0;
    const std::string command = "sqlite3 -batch TRACK.DAT \"select * from track where date > " + std::to_string(after) +
                                " order by date, doc_number\" > " + theirs;
    for (int r = 0; r < repetitions; ++r) {
      measure(mine, ours, RUSAGE_SELF, [&] { return walkAfter(after, read) && read == rows; });
      measure(anchor, theirs, RUSAGE_CHILDREN, [&] { return std::system(command.c_str()) == 0; });
    }
    std::printf("%-20s %-17s %9ld | %9.3fs %9.3fs %11s | %9.3fs %9.3fs %11lld | %6.2f %6.2f |\n", "engine: read only",
                s.name, read, mine.wall, mine.cpu, "-", anchor.wall, anchor.cpu, anchor.bytes, mine.wall / anchor.wall,
                mine.cpu / std::max(anchor.cpu, 1e-3));
  }
  return allHold ? 0 : 3;
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  return dw::bench::run(repetitions);
}
