#include "platform/term/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/keys.h"
#include "platform/term/key_decoder.h"
#include "platform/term/linux_console.h"
#include "platform/term/screen_writer.h"
#include "platform/term/terminal_profile.h"
#include "platform/term/terminal_sequences.h"
#include "platform/term/terminal_signals.h"

namespace dw {
namespace {

using term::Millis;

constexpr int kDefaultEscDelayMs = 50;
constexpr int kMaxEscDelayMs = 2000;
constexpr int kDrainLimitMs = 200;
// How long the start waits for the terminal's answers. Every terminal
// answers the device-attributes request that ends them, mostly at once, so
// the limit is met only by one that never answers; it is generous because a
// busy machine or a slow link can hold a real answer back for a while.
constexpr int kAnswerLimitMs = 2000;

Millis nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// DESK_ESCDELAY: the tuning knob for the lone-ESC timeout (see the header).
int escDelayFromEnvironment() {
  const char* text = std::getenv("DESK_ESCDELAY");
  if (!text || !*text || std::strlen(text) > 5) return kDefaultEscDelayMs;
  int ms = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscDelayMs;
    ms = ms * 10 + (*p - '0');
  }
  return ms > kMaxEscDelayMs ? kMaxEscDelayMs : ms;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The terminal is gone (hang-up): nobody can see or answer the program any
// more, so it ends as a hang-up would end it.
[[noreturn]] void terminalLost() {
  term::signals::disarm();
  std::signal(SIGHUP, SIG_DFL);
  std::raise(SIGHUP);
  _exit(128 + SIGHUP);
}

}  // namespace

struct TerminalBackend::State {
  int inFd = -1;
  int outFd = -1;
  bool ownsFd = false;
  termios saved{};
  termios raw{};
  term::DecoderOptions decoderOptions;
  term::KeyDecoder decoder;
  term::ScreenWriter writer;
  Grid last;
  CursorState lastCursor;
  bool haveLast = false;
  bool usable = true;
  bool suspended = false;
  bool closed = false;
  bool linuxConsole = false;
  bool extendedKeys = false;
  std::string setupName;

  void send(std::string_view bytes) const { writeAll(outFd, bytes); }

  // Reads what the terminal sends until it has answered the device-attributes
  // request sent last, or `limitMs` pass. Keys typed meanwhile stay queued.
  void readUntilAnswered(int limitMs, int repliesBefore) {
    const Millis deadline = nowMs() + limitMs;
    char buf[512];
    for (Millis now = nowMs(); now < deadline; now = nowMs()) {
      if (decoder.deviceAttributeReplies() > repliesBefore) break;
      pollfd in{inFd, POLLIN, 0};
      if (poll(&in, 1, static_cast<int>(deadline - now)) <= 0 || !(in.revents & POLLIN)) break;
      const ssize_t n = ::read(inFd, buf, sizeof buf);
      if (n <= 0) break;
      decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)), nowMs());
    }
  }

  // Asks the terminal, once at start, what it can do: an extended keyboard
  // mode, and 24-bit colour where nothing in the environment says. The
  // Linux console is asked nothing (it takes CSI ? n m as a setting of its
  // own, the colours of its selection).
  void askTerminal() {
    const term::EnvLookup env = term::processEnvironment();
    setupName = term::terminalSetupName(env);
    bool direct = false;
    if (!linuxConsole) {
      const bool probeColour = term::colourDepthNeedsProbe(env, false);
      std::string questions(term::seq::kAskKeyboard);
      if (probeColour) questions += term::seq::kAskDirectColour;
      questions += term::seq::kRequestDeviceAttributes;
      const int before = decoder.deviceAttributeReplies();
      send(questions);
      readUntilAnswered(kAnswerLimitMs, before);
      extendedKeys = term::controlKeysArrive(decoder.replies(), env);
      direct = decoder.replies().directColour;
    }
    writer.setColourDepth(term::chooseColourDepth(env, linuxConsole, direct));
  }

  // Puts the terminal in our modes: raw input, then the start sequence.
  void takeTerminal(bool pushKitty) {
    term::signals::setTerminalOurs(true);
    tcsetattr(inFd, TCSANOW, &raw);
    std::string start(term::seq::kEnterAltScreen);
    if (pushKitty) start += term::seq::kKittyPush;
    start += term::seq::kStartModes;
    send(start);
    writer.invalidate();
    decoder = term::KeyDecoder(decoderOptions);
  }

  // Gives the terminal back: the stop sequence, then whatever the terminal
  // still had to say (up to its answer to a device-attributes request, or a
  // short while) is read and thrown away, so none of it reaches the shell.
  void releaseTerminal() {
    const int repliesBefore = decoder.deviceAttributeReplies();
    send(std::string(term::seq::kStop) + std::string(term::seq::kRequestDeviceAttributes));
    readUntilAnswered(kDrainLimitMs, repliesBefore);
    tcsetattr(inFd, TCSAFLUSH, &saved);
    term::signals::setTerminalOurs(false);
  }

  // Re-reads the size. Too small: the request to enlarge. Large enough: a
  // full repaint of the last screen (a resize may have cleared or reflowed
  // it). Returns whether the screen is usable.
  bool refreshSize() {
    winsize ws{};
    int cols = kCols, rows = kRows;  // unknown size: assume it fits
    if (ioctl(outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
    usable = cols >= kCols && rows >= kRows;
    writer.invalidate();
    if (!usable) {
      send(term::tooSmallScreen(cols, rows));
    } else if (haveLast) {
      send(writer.frame(last, lastCursor));
    }
    return usable;
  }

  // Handles what the signal handlers noted. True when the screen has been
  // shown again in full and the program should know.
  bool serviceEvents() {
    const term::signals::Events events = term::signals::take();
    if (closed || suspended) return false;
    bool redraw = false;
    if (events.continued) {
      // Stopped by SIGTSTP the terminal was given back and kitty's stack
      // popped; after SIGSTOP it is still ours and must not be pushed twice.
      takeTerminal(!term::signals::terminalOurs());
    }
    if (events.resized || events.continued) redraw = refreshSize();
    return redraw;
  }

  void readInput() {
    char buf[4096];
    const ssize_t n = ::read(inFd, buf, sizeof buf);
    if (n > 0) {
      decoder.feed(std::string_view(buf, static_cast<std::size_t>(n)), nowMs());
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      terminalLost();
    }
  }
};

std::unique_ptr<TerminalBackend> TerminalBackend::open() {
  auto s = std::make_unique<State>();
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    s->inFd = s->outFd = fd;
    s->ownsFd = true;
  } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    s->inFd = STDIN_FILENO;
    s->outFd = STDOUT_FILENO;
  } else {
    setError(err::FileNotFound,
             "NO TERMINAL: /dev/tty cannot be opened and standard input is not a terminal");
    return nullptr;
  }
  auto fail = [&](const std::string& text) {
    if (s->ownsFd) ::close(fd);
    setError(err::AccessDenied, text);
    return nullptr;
  };
  if (tcgetattr(s->inFd, &s->saved) != 0) {
    return fail(std::string("CANNOT READ THE TERMINAL SETTINGS: ") + std::strerror(errno));
  }
  s->raw = s->saved;
  cfmakeraw(&s->raw);
  s->raw.c_cc[VMIN] = 1;
  s->raw.c_cc[VTIME] = 0;

  const char* termName = std::getenv("TERM");
  s->linuxConsole = (termName && std::strcmp(termName, "linux") == 0) ||
                    term::linuxcon::isConsole(s->inFd);
  s->decoderOptions.linuxConsole = s->linuxConsole;
  s->decoderOptions.eraseIsCtrlH = s->saved.c_cc[VERASE] == 0x08;
  s->decoderOptions.escDelayMs = escDelayFromEnvironment();
  const int in = s->inFd;
  s->decoderOptions.ctrlHeld = [in] { return term::linuxcon::ctrlHeld(in); };

  if (!term::signals::arm(s->outFd, s->inFd, s->saved)) {
    return fail("THE TERMINAL IS ALREADY IN USE BY THIS PROGRAM");
  }
  s->takeTerminal(true);
  s->askTerminal();
  s->refreshSize();
  clearError();
  return std::unique_ptr<TerminalBackend>(new TerminalBackend(std::move(s)));
}

TerminalBackend::TerminalBackend(std::unique_ptr<State> state) : s_(std::move(state)) {}

TerminalBackend::~TerminalBackend() { shutdown(); }

void TerminalBackend::present(const Grid& grid, const CursorState& cursor) {
  if (s_->closed) return;
  s_->serviceEvents();
  s_->last = grid;
  s_->lastCursor = cursor;
  s_->haveLast = true;
  if (s_->suspended || !s_->usable) return;
  const std::string bytes = s_->writer.frame(grid, cursor);
  if (!bytes.empty()) s_->send(bytes);
}

int TerminalBackend::readKey(int timeoutMs) {
  State& s = *s_;
  if (s.closed || s.suspended) return key::None;
  const Millis deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
  bool polled = false;
  for (;;) {
    if (s.serviceEvents()) return key::Redraw;
    const Millis now = nowMs();
    const int k = s.decoder.next(now);
    if (k != key::None) {
      if (s.usable) return k;
      // The one way out the request to enlarge offers.
      if (k == key::CtrlC) return key::Quit;
      beep(150, 16);  // the screen is too small to show what the key would do
      continue;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      wait = static_cast<int>(deadline > now ? deadline - now : 0);
      if (wait == 0 && polled) return key::None;
    }
    const int escWait = s.decoder.msUntilTimeout(now);
    if (escWait >= 0 && (wait < 0 || escWait < wait)) wait = escWait;
    polled = true;
    pollfd fds[2] = {{s.inFd, POLLIN, 0}, {term::signals::wakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      terminalLost();
    }
    if (fds[0].revents & POLLIN) {
      s.readInput();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      terminalLost();
    }
  }
}

bool TerminalBackend::extendedKeys() const { return s_->extendedKeys; }

std::string TerminalBackend::terminalSetupName() const { return s_->setupName; }

void TerminalBackend::beep(int hz, int centiseconds) {
  if (s_->closed || s_->suspended) return;
  s_->send(s_->linuxConsole ? term::linuxcon::beepSequence(hz, centiseconds) : std::string("\a"));
}

void TerminalBackend::suspend() {
  if (s_->closed || s_->suspended) return;
  s_->releaseTerminal();
  s_->suspended = true;
}

void TerminalBackend::resume() {
  if (s_->closed || !s_->suspended) return;
  s_->suspended = false;
  s_->takeTerminal(true);
  s_->refreshSize();
}

void TerminalBackend::shutdown() {
  if (s_->closed) return;
  if (!s_->suspended) s_->releaseTerminal();
  s_->closed = true;
  term::signals::disarm();
  if (s_->ownsFd) ::close(s_->inFd);
}

}  // namespace dw
