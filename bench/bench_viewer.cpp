// The on-screen report viewer on large reports, driven through the headless
// backend as a user drives it, against the command-line tools on the same
// file in the same run:
//   - the first page on a small and on a large report (must not depend on size);
//   - Ctrl-PgDn to the last page of the large report vs `wc -l`;
//   - a search that finds nothing vs `grep -ci`, on a report read for the
//     first time and on one already read to its end;
//   - resident memory after the small and after the large report.
//
//   bench_viewer [megabytes of the large report, default 160]
//
// The reports are written once under $DESK_BENCH_DIR/viewer (default
// /tmp/deskwatch-bench/viewer) in the report writer's line form (CR LF, page
// headers after a form feed, blank fill lines before each footer) and reused.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "common/screen.h"
#include "platform/headless_backend.h"
#include "platform/keys.h"
#include "reports/viewer/view.h"

extern char** environ;

namespace dw::bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Types a key script; notes when each wait for a key began and when each key
// was handed over.
class TimingBackend : public HeadlessBackend {
 public:
  void start(const std::vector<int>& keys) {
    script_.assign(keys.begin(), keys.end());
    waits.clear();
    handed.clear();
  }
  int readKey(int timeoutMs) override {
    if (timeoutMs >= 0) return 0;  // no key waiting: the viewer never peeks, but be safe
    waits.push_back(Clock::now());
    if (script_.empty()) throw std::runtime_error("the key script ran out");
    const int code = script_.front();
    script_.pop_front();
    handed.push_back(Clock::now());
    return code;
  }
  std::vector<Clock::time_point> waits, handed;

 private:
  std::deque<int> script_;
};

TimingBackend backend;

// A report of at least `bytes` bytes as the report writer lays it out:
// 59-line pages, a header after CR FF CR, detail lines of about 80
// characters, blank fill lines and a footer with the page number.
std::string ensureReport(const std::string& dir, long bytes) {
  const std::string path = dir + "/REPORT" + std::to_string(bytes / 1'000'000) + "MB.TXT";
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size >= bytes) return path;
  std::fprintf(stderr, "writing %s ...\n", path.c_str());
  static const char* const kWords[] = {"PRINTER", "network", "Login", "password", "reset", "Disk", "full",
                                       "memory", "upgrade", "client", "called", "about", "the", "report",
                                       "screen", "frozen", "cable", "replaced", "modem", "backup"};
  std::mt19937 gen(7);
  auto rng = [&gen] { return static_cast<unsigned>(gen()); };
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string page;
  long written = 0;
  int pageNo = 0;
  char line[160];
  while (written < bytes) {
    page.clear();
    ++pageNo;
    std::snprintf(line, sizeof line, "\r\f\r Deskwatch Support Desk             Assignments by Date             Page %5d\r\n\r\n",
                  pageNo);
    page += line;
    int used = 2;
    for (; used < 55; used += 1) {
      std::string text;
      while (text.size() < 40) {
        text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
        text += ' ';
      }
      std::snprintf(line, sizeof line, "\r %2u/%02u/%02u  %6u  %-12s %5u:%02u  %s\r\n", 1 + rng() % 12,
                    1 + rng() % 28, rng() % 100, static_cast<unsigned>(rng() % 999999), "CLIENT", rng() % 24,
                    rng() % 60, text.c_str());
      page += line;
    }
    page += "\r\n\r\n\r\n";  // fill lines
    std::snprintf(line, sizeof line, "\r                                      - %d -\r\n", pageNo);
    page += line;
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    written += static_cast<long>(page.size());
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  return path;
}

// Wall time of a command line tool on the file, its output thrown away.
double timeTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot run %s\n", args[0]);
    std::exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const auto t1 = Clock::now();
  posix_spawn_file_actions_destroy(&fa);
  return seconds(t1 - t0);
}

// Views `file` with `keys` (then Esc); the backend keeps the times.
void view(const std::string& file, std::vector<int> keys) {
  keys.push_back(key::Esc);
  backend.start(keys);
  VIEW_(file);
}

struct Measures {
  double firstPage = 1e9, ctrlPgDn = 1e9, search = 1e9, searchAgain = 1e9;
  long rssKb = 0, hwmKb = 0;  // after all of them
};

long statusKb(const char* field);

// The best of `runs` of each operation.
Measures measure(const std::string& file, int runs) {
  Measures m;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    view(file, {});
    m.firstPage = std::min(m.firstPage, seconds(backend.waits.at(0) - t0));

    view(file, {key::CtrlPgDn});
    m.ctrlPgDn = std::min(m.ctrlPgDn, seconds(backend.waits.at(1) - backend.handed.at(0)));

    resetViewerSearch();
    view(file, {key::ctrl('S'), 'X', 'Y', 'Z', 'Z', 'Y', key::Enter});
    // The search runs from the Enter that ends the prompt to the next wait.
    m.search = std::min(m.search, seconds(backend.waits.at(7) - backend.handed.at(6)));

    // The same over lines already numbered: back at the top after the end.
    resetViewerSearch();
    view(file, {key::CtrlPgDn, key::CtrlPgUp, key::ctrl('S'), 'X', 'Y', 'Z', 'Z', 'Y', key::Enter});
    m.searchAgain = std::min(m.searchAgain, seconds(backend.waits.at(9) - backend.handed.at(8)));
  }
  m.rssKb = statusKb("VmRSS:");
  m.hwmKb = statusKb("VmHWM:");
  return m;
}

// measure() in a child process of its own, so that each report size starts
// from the same memory and the peak it reports is its own.
Measures measureApart(const std::string& file, int runs) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(1);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const Measures m = measure(file, runs);
    if (::write(fds[1], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) ::_exit(1);
    ::_exit(0);
  }
  ::close(fds[1]);
  Measures m;
  const bool got = ::read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!got) {
    std::fprintf(stderr, "measuring %s failed\n", file.c_str());
    std::exit(1);
  }
  return m;
}

long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string name;
  while (in >> name) {
    if (name == field) {
      long kb = 0;
      in >> kb;
      return kb;
    }
    std::getline(in, name);
  }
  return -1;
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  using namespace dw;
  using namespace dw::bench;
  const long largeMb = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 160;
  const std::string dir = benchRoot() + "/viewer";
  ::mkdir(benchRoot().c_str(), 0777);
  ::mkdir(dir.c_str(), 0777);
  const std::string small = ensureReport(dir, 2'000'000);
  const std::string large = ensureReport(dir, largeMb * 1'000'000);
  if (::chdir(dir.c_str()) != 0) return 1;  // the viewer's line index goes here

  screen().reset();
  screen().setBackend(&backend);
  constexpr int kRuns = 3;

  timeTool({"wc", "-l", large});  // both sides start with the file in the page cache
  const Measures s = measureApart(small, kRuns);
  const Measures l = measureApart(large, kRuns);

  double wc = 1e9, grep = 1e9;
  for (int r = 0; r < kRuns; ++r) {
    wc = std::min(wc, timeTool({"wc", "-l", large}));
    grep = std::min(grep, timeTool({"grep", "-ci", "XYZZY", large}));
  }
  screen().setBackend(nullptr);

  struct stat st {};
  ::stat(large.c_str(), &st);
  std::printf("large report: %s, %.1f MB\n", large.c_str(), static_cast<double>(st.st_size) / 1e6);
  std::printf("first page       small %8.3f ms   large %8.3f ms   large/small %.2f   (target: independent of size)\n",
              s.firstPage * 1e3, l.firstPage * 1e3, l.firstPage / s.firstPage);
  std::printf("Ctrl-PgDn        viewer %7.3f s    wc -l   %6.3f s    ratio %.2f   (target <= 5)\n", l.ctrlPgDn, wc,
              l.ctrlPgDn / wc);
  std::printf("search, no find  viewer %7.3f s    grep -ci %5.3f s    ratio %.2f   (target <= 3)\n", l.search, grep,
              l.search / grep);
  std::printf("  again, from the top of a report read to its end  %5.3f s   ratio %.2f\n", l.searchAgain,
              l.searchAgain / grep);
  std::printf("memory           small  VmRSS %6ld kB VmHWM %6ld kB   large VmRSS %6ld kB VmHWM %6ld kB   growth %+ld kB"
              "   (target: flat)\n",
              s.rssKb, s.hwmKb, l.rssKb, l.hwmKb, l.hwmKb - s.hwmKb);
  return 0;
}
