// Fills TRACK.DAT, CLIENTS.DAT and TRCODE.DAT in the current directory:
//   bench_generate [N [open-percent]]     (N also from $DESK_BENCH_N)
// The files must not exist yet (creating never replaces a file).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_data.h"

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : dw::bench::benchN();
  const int open = argc > 2 ? std::atoi(argv[2]) : 33;
  if (n < 0 || open < 0 || open > 100) {
    std::fprintf(stderr, "usage: %s [N [open-percent]]\n", argv[0]);
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (!dw::bench::generate(".", n, open)) return 1;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%ld assignments (%d%% open) in %.1f s: %.0f records/s\n", n, open, s, static_cast<double>(n) / s);
  return 0;
}
