#include "platform/term/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/term/terminal_sequences.h"

namespace dw::term::signals {
namespace {

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};

// Written before the handlers are installed and read only by them.
int g_outFd = -1;
int g_ttyFd = -1;
termios g_saved{};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];

volatile sig_atomic_t g_armed = 0;
volatile sig_atomic_t g_ours = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void wake(char what) {
  if (g_pipe[1] >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &what, 1);
  }
}

void onFatal(int sig) {
  const int savedErrno = errno;
  restoreNow();
  // Delivered again as soon as this handler returns, to whatever handled it
  // before us (the default action: terminate, or a core dump).
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
  errno = savedErrno;
}

void install(int sig, void (*handler)(int), int flags);

void onStop(int) {
  const int savedErrno = errno;
  restoreNow();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  install(SIGTSTP, onStop, SA_RESTART);
  // Continued, or never stopped (an orphaned process group ignores the stop):
  // either way the event loop takes the terminal back.
  g_continued = 1;
  wake('c');
  errno = savedErrno;
}

void onWake(int sig) {
  const int savedErrno = errno;
  if (sig == SIGWINCH) g_resized = 1;
  if (sig == SIGCONT) g_continued = 1;
  wake(sig == SIGWINCH ? 'w' : 'c');
  errno = savedErrno;
}

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

// Installs our handler unless the signal was being ignored.
void takeOver(int sig, void (*handler)(int), int flags) {
  struct sigaction previous {};
  sigaction(sig, nullptr, &previous);
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
  g_previous[sig] = previous;
  g_installed[sig] = true;
  install(sig, handler, flags);
}

void atExit() { restoreNow(); }

}  // namespace

bool arm(int outFd, int ttyFd, const termios& saved) {
  if (g_armed) return false;
  if (g_pipe[0] < 0 && pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(atExit) == 0;

  g_outFd = outFd;
  g_ttyFd = ttyFd;
  g_saved = saved;
  g_ours = 0;
  g_resized = 0;
  g_continued = 0;
  g_armed = 1;
  // The crash handlers run with every signal blocked, so none interrupts a
  // restore half-way; SIGTSTP's handler unblocks only itself to stop.
  for (int sig : kFatalSignals) takeOver(sig, onFatal, 0);
  takeOver(SIGTSTP, onStop, SA_RESTART);
  for (int sig : kWakeSignals) takeOver(sig, onWake, SA_RESTART);
  return true;
}

void disarm() {
  if (!g_armed) return;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
  g_armed = 0;
  g_ours = 0;
  take();
}

void setTerminalOurs(bool ours) { g_ours = ours ? 1 : 0; }
bool terminalOurs() { return g_ours != 0; }

int wakeFd() { return g_pipe[0]; }

Events take() {
  char buf[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
  Events events;
  if (g_resized) {
    g_resized = 0;
    events.resized = true;
  }
  if (g_continued) {
    g_continued = 0;
    events.continued = true;
  }
  return events;
}

void restoreNow() {
  if (!g_armed || !g_ours) return;
  g_ours = 0;
  writeAll(g_outFd, seq::kStop.data(), seq::kStop.size());
  tcsetattr(g_ttyFd, TCSAFLUSH, &g_saved);
}

}  // namespace dw::term::signals
