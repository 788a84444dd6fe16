// Fills TRACK.DAT, CLIENTS.DAT and TRCODE.DAT in the current directory:
//   bench_generate [--up-to-today] [--desk-text] [N [open-percent]]     (N also from $DESK_BENCH_N)
// Assignment dates spread over ten years ending on a fixed day in 2022, or
// with --up-to-today ending today, so that the reports of the last 14 days
// select about 0.4 % of them. With --desk-text the assignments get text as a
// desk writes it (bench/bench_text.h), for the search benchmark. The files must not exist yet (creating never
// replaces a file).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_data.h"

int main(int argc, char** argv) {
  auto dating = dw::bench::Dating::Fixed;
  int first = 1;
  bool deskText = false;
  for (; argc > first && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
    if (std::strcmp(argv[first], "--up-to-today") == 0) dating = dw::bench::Dating::UpToToday;
    else if (std::strcmp(argv[first], "--desk-text") == 0) deskText = true;
    else {
      std::fprintf(stderr, "usage: %s [--up-to-today] [--desk-text] [N [open-percent]]\n", argv[0]);
      return 2;
    }
  }
  const long n = argc > first ? std::strtol(argv[first], nullptr, 10) : dw::bench::benchN();
  const int open = argc > first + 1 ? std::atoi(argv[first + 1]) : 33;
  if (n < 0 || open < 0 || open > 100 || argc > first + 2) {
    std::fprintf(stderr, "usage: %s [--up-to-today] [--desk-text] [N [open-percent]]\n", argv[0]);
    return 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  if (!dw::bench::generate(".", n, open, 1, dw::bench::lastDay(dating), deskText)) return 1;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%ld assignments (%d%% open) in %.1f s: %.0f records/s\n", n, open, s, static_cast<double>(n) / s);
  return 0;
}
