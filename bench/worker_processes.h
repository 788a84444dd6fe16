#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// Work done by several processes at once (writers sharing a file): each
// forked worker counts what it did and what failed, and the totals come
// back through a pipe once all have ended.
namespace dw::bench {

struct Tally {
  long done = 0;
  long failed = 0;
};

// Runs work(p) in `procs` forked processes, p = 0 .. procs-1. A worker that
// cannot report counts as nothing done.
inline Tally inProcesses(int procs, const std::function<Tally(int)>& work) {
  Tally total;
  int fds[2];
  if (::pipe(fds) != 0) return total;
  std::fflush(nullptr);
  for (int p = 0; p < procs; ++p) {
    if (::fork() == 0) {
      ::close(fds[0]);
      const Tally t = work(p);
      const long out[2] = {t.done, t.failed};
      _exit(::write(fds[1], out, sizeof out) == sizeof out ? 0 : 2);
    }
  }
  ::close(fds[1]);
  long got[2];
  while (::read(fds[0], got, sizeof got) == sizeof got) {
    total.done += got[0];
    total.failed += got[1];
  }
  ::close(fds[0]);
  for (int p = 0; p < procs; ++p) ::wait(nullptr);
  return total;
}

}  // namespace dw::bench
