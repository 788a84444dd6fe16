#pragma once
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

// Best-of-R timing of a run that writes one output file, ours or an anchor
// command's: wall time, and the CPU time of this process (RUSAGE_SELF) or of
// its finished children (RUSAGE_CHILDREN, the anchor's shell and tool).
namespace dw::bench {

struct Timing {
  double wall = std::numeric_limits<double>::max();
  double cpu = std::numeric_limits<double>::max();
  long long bytes = 0;
};

inline double cpuSeconds(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs `work` once and keeps the better times in `best`; the output file is
// measured and removed. A failed run ends the benchmark.
inline void measure(Timing& best, const std::string& output, int who, const std::function<bool()>& work) {
  std::remove(output.c_str());
  const double cpu0 = cpuSeconds(who);
  const auto t0 = std::chrono::steady_clock::now();
  if (!work()) {
    std::fprintf(stderr, "a run failed\n");
    std::exit(1);
  }
  best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  best.cpu = std::min(best.cpu, cpuSeconds(who) - cpu0);
  struct stat st {};
  best.bytes = ::stat(output.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  std::remove(output.c_str());
}

// Our day numbers in SQL: day 0 is 28 December 1800, Julian day 2378857.5.
inline std::string julianDay(const char* column) { return std::string("(") + column + " + 2378857.5)"; }

}  // namespace dw::bench
