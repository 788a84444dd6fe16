/*
 * Drives a program in a pseudo-terminal for tests: start forks it with a filtered environment,
 * send and sendKey write key bytes to the master side, and every wait feeds what the program
 * writes into a libvterm screen through pumpOnce. libvterm reports back through the callbacks in
 * PtyScreenCallbacks, which update the alternate-screen, cursor, bell and kitty-flag state and
 * write libvterm's answers to the program. The screen readers (cell, rowText, rowCp437, cursor
 * position) query that screen with 1-based rows and columns. The screen only changes while a wait,
 * send or waitExit pumps, so a check reads what was pumped before it.
 */
#include "tests/support/pty_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/keys.h"
#include "platform/term/cp437.h"
#include "platform/term/sgr.h"

extern char** environ;

namespace dw::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Extra time, beyond the program's escape delay, that an Esc is left alone
// before the next key: room for a program busy when the ESC arrived.
constexpr milliseconds kEscapeMargin{200};

// Milliseconds until the deadline, for poll: 0 once it has passed, and capped at 2^30 so the int
// cannot overflow; a deadline 250 ms ahead gives 250.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Waits `ms` for nothing: used only while there is no output to wait on
// (the program has closed its terminal) and the condition is being polled.
void idle(int ms) { poll(nullptr, 0, ms); }

// The bytes xterm-256color (with modifyOtherKeys / kitty extended keys on)
// sends for a key code; empty if the key has no sequence.
std::string keyBytes(int code) {
  using namespace dw::key;
  // Printable codes go as the UTF-8 of their code page 437 glyph, so 'A' is sent as the single
  // byte 0x41.
  if (isPrintable(code)) return std::string(term::cp437Utf8(static_cast<std::uint8_t>(code)));
  if (code >= KeypadNav && code <= KeypadNavLast) {
    static constexpr int kKitty[] = {57425, 57424, 57420, 57422, 57417, 57427,
                                     57418, 57423, 57419, 57421, 57426};
    // The code's offset from KeypadNav picks the entry, so the order of the table must follow the
    // order of the key codes.
    const int kittyCode = kKitty[code - KeypadNav];
    // Every entry is sent as "ESC [ code u" except 57427, which ends in '~'.
    return "\x1b[" + std::to_string(kittyCode) + (kittyCode == 57427 ? "~" : "u");
  }
  if (code >= CtrlA && code <= CtrlZ) {
    // CtrlA..CtrlZ map to 'a'..'z' by offset, so CtrlC gives 'c'.
    const char letter = static_cast<char>('a' + code - CtrlA);
    // 08, 09, 0A and 0D mean Backspace, Tab and Enter: send those in CSI u form.
    if (letter == 'h' || letter == 'i' || letter == 'j' || letter == 'm') {
      // CtrlH, for example, becomes "\x1b[104;5u", 104 being the code of 'h'.
      return "\x1b[" + std::to_string(static_cast<int>(letter)) + ";5u";
    }
    // Any other control letter goes as its C0 byte, 1 for CtrlA up to 26 for CtrlZ.
    return std::string(1, static_cast<char>(code - CtrlA + 1));
  }
  // F1..F4 go as SS3 with 'P'..'S', so F2 is "\x1bOQ".
  if (code >= F1 && code <= F4) return std::string("\x1bO") + static_cast<char>('P' + code - F1);
  switch (code) {
    case Esc: return "\x1b";
    case Enter: return "\r";
    case Backspace: return "\x7f";
    case Tab: return "\t";
    case ShiftTab: return "\x1b[Z";
    case KeypadStar: return "\x1bOj";
    case Home: return "\x1b[H";
    case End: return "\x1b[F";
    case Up: return "\x1b[A";
    case Down: return "\x1b[B";
    case Right: return "\x1b[C";
    case Left: return "\x1b[D";
    case PgUp: return "\x1b[5~";
    case PgDn: return "\x1b[6~";
    case Ins: return "\x1b[2~";
    case Del: return "\x1b[3~";
    case CtrlEsc: return "\x1b[27;5u";
    case CtrlEnter: return "\x1b[13;5u";
    case CtrlHome: return "\x1b[1;5H";
    case CtrlEnd: return "\x1b[1;5F";
    case CtrlPgUp: return "\x1b[5;5~";
    case CtrlPgDn: return "\x1b[6;5~";
    case F5: return "\x1b[15~";
    case F6: return "\x1b[17~";
    case F7: return "\x1b[18~";
    case F8: return "\x1b[19~";
    case F9: return "\x1b[20~";
    case F10: return "\x1b[21~";
    // An empty string makes sendKey report a test failure instead of sending anything.
    default: return "";
  }
}

// True for an inherited variable the child must not get as it stands: the fixed names, and any
// name given in options.env. LINES and COLUMNS are dropped and never added back. An entry without
// '=' is compared as a whole, since substr to npos takes all of it.
bool isReplacedVariable(std::string_view entry, const PtyScreen::Options& options) {
  const std::size_t eq = entry.find('=');
  const std::string_view name = entry.substr(0, eq);
  for (std::string_view fixed : {"TERM", "LC_ALL", "DESK_ESCDELAY", "LINES", "COLUMNS"}) {
    if (name == fixed) return true;
  }
  for (const auto& [key, value] : options.env) {
    if (name == key) return true;
  }
  return false;
}

// The ANSI colour (0..15) a cell's colour stands for, whichever way it was
// sent: a palette index, the 256-colour entry nearest to a VGA colour, or
// the VGA colour itself; -1 for any other colour.
int ansiColourShown(const VTermColor& colour, ColourForm& form) {
  // For a palette index (below 16) the first pass returns it at once; only 256-colour and 24-bit
  // colours are compared against each of the 16 VGA shades. `form` is set on every pass, so it
  // says how the colour was sent even when -1 comes back.
  for (int pc = 0; pc < 16; ++pc) {
    const term::Rgb vga = term::kVgaColours[pc];
    if (VTERM_COLOR_IS_RGB(&colour)) {
      form = ColourForm::Direct;
      if (colour.rgb.red == vga.r && colour.rgb.green == vga.g && colour.rgb.blue == vga.b) return term::ansiColour(pc);
    } else if (colour.indexed.idx >= 16) {
      form = ColourForm::Indexed256;
      if (colour.indexed.idx == term::nearest256(vga)) return term::ansiColour(pc);
    } else {
      form = ColourForm::Palette;
      return colour.indexed.idx;
    }
  }
  return -1;
}

}  // namespace

// Static functions that libvterm calls with the PtyScreen as `user`; being a friend, they reach
// its private state.
struct PtyScreenCallbacks {
  static void output(const char* bytes, std::size_t len, void* user) {
    // libvterm's answers to the program's queries, and nothing else.
    auto* self = static_cast<PtyScreen*>(user);
    // Writes all of libvterm's reply, waiting up to a second for the master to take more when it
    // is full; it gives up quietly on a timeout, on any other error, or once the master is closed.
    while (len > 0 && self->master_ >= 0) {
      const ssize_t n = ::write(self->master_, bytes, len);
      if (n > 0) {
        bytes += n;
        len -= static_cast<std::size_t>(n);
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        pollfd out{self->master_, POLLOUT, 0};
        if (poll(&out, 1, 1000) <= 0) return;
      } else {
        return;
      }
    }
  }

  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyScreen*>(user);
    // Only these two properties are kept; 1 tells libvterm the property was handled.
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean;
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean;
    return 1;
  }

  static int bell(void* user) {
    // Counts BEL bytes the program wrote, for bells().
    ++static_cast<PtyScreen*>(user)->bells_;
    return 1;
  }

  static int csi(const char* leader, const long args[], int argcount, const char* intermed,
                 char command, void* user) {
    // Rebuilds the sequence as text for unrecognised(): arguments joined by ';', or by ':' where
    // libvterm marks a sub-parameter, so leader '>' with argument 1 and command 'u' reads "CSI
    // >1u".
    std::string text = "CSI ";
    if (leader) text += leader;
    for (int i = 0; i < argcount; ++i) {
      if (!CSI_ARG_IS_MISSING(args[i])) text += std::to_string(CSI_ARG(args[i]));
      if (i + 1 < argcount) text += CSI_ARG_HAS_MORE(args[i]) ? ':' : ';';
    }
    if (intermed) text += intermed;
    text += command;
    auto* self = static_cast<PtyScreen*>(user);
    // kitty's keyboard flags: a stack of pushes and pops, and the query.
    if (leader && command == 'u') {
      // A push sets the flags to its first argument (0 if it has none), and a pop clears them to 0
      // whatever was pushed before, so only the latest push is remembered.
      if (*leader == '>') self->kittyFlags_ = argcount > 0 && !CSI_ARG_IS_MISSING(args[0]) ? CSI_ARG(args[0]) : 0;
      if (*leader == '<') self->kittyFlags_ = 0;
      if (*leader == '?' && self->options_.answerKittyQuery) {
        const std::string reply = "\x1b[?" + std::to_string(self->kittyFlags_) + "u";
        // The reply goes through output, so it reaches the program the same way libvterm's own
        // answers do.
        output(reply.data(), reply.size(), user);
      }
    }
    // Each sequence is recorded, the kitty ones handled above included.
    self->unrecognised_.push_back(std::move(text));
    return 1;
  }
};

namespace {
// Only property changes and bells are watched; damage, cursor moves and scrollback are left to
// libvterm's own screen.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                               // damage
    nullptr,                               // moverect
    nullptr,                               // movecursor
    &PtyScreenCallbacks::settermprop,      // settermprop
    &PtyScreenCallbacks::bell,             // bell
    nullptr,                               // resize
    nullptr,                               // sb_pushline
    nullptr,                               // sb_popline
};
// Only the CSI slot is filled: libvterm calls it for CSI sequences it does not handle itself.
const VTermParserCallbacks kFallbacks = {
    nullptr, nullptr, nullptr, &PtyScreenCallbacks::csi, nullptr, nullptr, nullptr,
};
}  // namespace

PtyScreen::PtyScreen() : PtyScreen(Options{}) {}

PtyScreen::PtyScreen(Options options) : options_(std::move(options)) {
  // The screen starts at the size in options_, which start also gives the pseudo-terminal, so both
  // agree.
  vt_ = vterm_new(options_.rows, options_.cols);
  vterm_set_utf8(vt_, 1);
  // libvterm's answers to the program's queries reach the program only through this callback.
  vterm_output_set_callback(vt_, &PtyScreenCallbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  // With the alternate screen on, a program's switch to it is reported to settermprop and kept in
  // altScreen_.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_screen_reset(screen_, 1);
}

PtyScreen::~PtyScreen() {
  // A child still running is killed and reaped before the master is closed, so no process is left
  // behind.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  closeMaster();
  vterm_free(vt_);
}

bool PtyScreen::start(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd) {
  // One program per PtyScreen: a second start fails even after the first has exited.
  if (pid_ > 0) {
    ADD_FAILURE() << "PtyScreen already runs a program";
    return false;
  }
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    // Inherited variables come first, minus the replaced ones; the defaults and options.env
    // follow.
    if (!isReplacedVariable(*e, options_)) envStore.emplace_back(*e);
  }
  // A default is skipped when options.env names the same variable, so { "TERM", "vt100" } leaves
  // only TERM=vt100 in the child's environment.
  auto setDefault = [&](const std::string& name, const std::string& value) {
    for (const auto& [key, given] : options_.env) {
      if (key == name) return;
    }
    envStore.push_back(name + "=" + value);
  };
  setDefault("TERM", "xterm-256color");
  setDefault("LC_ALL", "C.UTF-8");
  setDefault("DESK_ESCDELAY", std::to_string(options_.escDelayMs));
  for (const auto& [key, value] : options_.env) envStore.push_back(key + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Closed on a successful exec; carries errno when exec fails.
  int report[2];
  // O_CLOEXEC makes a successful execve close the child's write end, so the parent's read sees
  // end-of-file.
  if (pipe2(report, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.cols);
  int master = -1;
  // forkpty gives the child the slave side as its controlling terminal, already sized to rows x
  // cols.
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    ::close(report[0]);
    int error = 0;
    // A failed chdir is reported through the pipe the same way as a failed execve.
    if (chdir(cwd.c_str()) != 0) {
      error = errno;
    } else {
      // argv[0] is used as the path itself; execve does not search PATH.
      execve(argv[0], argv.data(), envp.data());
      error = errno;
    }
    [[maybe_unused]] ssize_t n = ::write(report[1], &error, sizeof error);
    // _exit skips the atexit handlers and stdio flushing copied from the test process.
    _exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    // Zero bytes means the exec succeeded; a full int is the child's errno.
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  pid_ = pid;
  master_ = master;
  // Non-blocking, so that pumpOnce and send never block on the master; close-on-exec keeps later
  // children from inheriting it.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (got > 0) {
    ADD_FAILURE() << "cannot start " << program << " in " << cwd << ": " << std::strerror(error);
    // A failed start still has a child to reap; waitExit does that and records its status.
    waitExit(milliseconds(5000));
    return false;
  }
  return true;
}

bool PtyScreen::running() {
  if (pid_ <= 0 || exited_) return false;
  // Non-blocking check; once reaped, exited_ and status_ keep the result, since the pid cannot be
  // waited on again.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

void PtyScreen::closeMaster() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Reads at most one 8 KiB chunk, keeping the raw bytes in output_ and feeding them to libvterm;
// false on timeout, on EINTR or EAGAIN, and after a hang-up.
bool PtyScreen::pumpOnce(int timeoutMs) {
  if (master_ < 0 || hungUp_) return false;
  pollfd in{master_, POLLIN, 0};
  if (poll(&in, 1, timeoutMs) <= 0) return false;
  if (in.revents & POLLIN) {
    char buf[8192];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      vterm_input_write(vt_, buf, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  }
  // EIO or hang-up: no process has the terminal open any more. The master
  // stays open: the terminal's settings can still be read through it.
  hungUp_ = true;
  return false;
}

void PtyScreen::waitOutEscape() {
  // Keeps pumping until the escape quiet time has passed, leaving early once the program has hung
  // up.
  while (Clock::now() < escapeQuietUntil_) {
    if (!pumpOnce(msLeft(escapeQuietUntil_)) && !connected()) break;
  }
}

void PtyScreen::send(std::string_view bytes) {
  waitOutEscape();
  const auto deadline = Clock::now() + kDefaultTimeout;
  // send waits out any Esc quiet time first, so a key right after Esc is never read as part of an
  // escape sequence.
  while (!bytes.empty() && connected()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      // The program is not reading: keep its output flowing meanwhile.
      if (Clock::now() > deadline) break;
      // Draining output lets a program blocked on writing its screen get back to reading input;
      // after kDefaultTimeout of this the send gives up.
      pumpOnce(10);
    } else {
      break;
    }
  }
  // Anything left unsent is a test failure, whether from a timeout, a write error or a hang-up.
  if (!bytes.empty()) ADD_FAILURE() << "could not send " << bytes.size() << " bytes to the program";
}

void PtyScreen::sendKey(int keyCode) {
  const std::string bytes = keyBytes(keyCode);
  if (bytes.empty()) {
    ADD_FAILURE() << "no key sequence for key code " << keyCode;
    return;
  }
  send(bytes);
  if (keyCode == key::Esc) {
    // Set after the ESC is written: with escDelayMs 50 the next send waits until 250 ms have
    // passed since then.
    escapeQuietUntil_ = Clock::now() + milliseconds(options_.escDelayMs) + kEscapeMargin;
  }
}

void PtyScreen::sendKeys(std::initializer_list<int> keyCodes) {
  for (int k : keyCodes) sendKey(k);
}

void PtyScreen::sendText(std::string_view cp437) {
  std::string bytes;
  // Every byte is sent as its glyph, control bytes included, so "\r" in the text is not Enter;
  // keys go through sendKey.
  for (char c : cp437) bytes += term::cp437Utf8(static_cast<std::uint8_t>(c));
  send(bytes);
}

bool PtyScreen::waitFor(const std::function<bool()>& condition, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The condition is checked before anything is pumped, so a condition already true passes even
    // with a zero timeout.
    if (condition()) return true;
    const int left = msLeft(deadline);
    if (left == 0) return false;
    if (connected()) {
      // Pumping in slices of at most 50 ms re-checks the condition after each chunk of output.
      pumpOnce(std::min(left, 50));
    } else {
      // With no terminal left, only the clock moves, so the condition is polled every 10 ms.
      idle(std::min(left, 10));
    }
  }
}

bool PtyScreen::waitForText(std::string_view text, milliseconds timeout) {
  return waitFor(
      [&] {
        // Rows are searched one at a time, so text split across two rows is not found.
        for (int row = 1; row <= options_.rows; ++row) {
          if (rowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

void PtyScreen::settle(milliseconds quiet, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (connected() && msLeft(deadline) > 0) {
    // pumpOnce returns false after `quiet` ms without output, which ends the settle; with the
    // defaults that is 100 ms of silence, or at most 2000 ms in all.
    if (!pumpOnce(std::min(msLeft(deadline), static_cast<int>(quiet.count())))) return;
  }
}

int PtyScreen::waitExit(milliseconds timeout) {
  // -1 when no program was started.
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + timeout;
  bool timedOut = false;
  while (!exited_) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    const int left = msLeft(deadline);
    if (left == 0) {
      timedOut = true;
      // On timeout the child is killed and reaped, so it is not left running.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      exited_ = true;
      break;
    }
    if (connected()) {
      pumpOnce(std::min(left, 20));
    } else {
      idle(std::min(left, 10));
    }
  }
  // What it wrote before it ended is still in the terminal.
  while (connected() && pumpOnce(0)) {
  }
  // Only here is the status decoded: a child killed by SIGTERM gives 128 + 15 = 143.
  if (timedOut) return -1;
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

ScreenCell PtyScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  ScreenCell out;
  // chars[0] is -1 on the right half of a wide glyph; such a cell, like an empty one, keeps the
  // default space.
  if (c.chars[0] != 0 && c.chars[0] != static_cast<uint32_t>(-1)) out.glyph = c.chars[0];
  if (!VTERM_COLOR_IS_DEFAULT_FG(&c.fg)) out.fg = ansiColourShown(c.fg, out.form);
  // Both colours write the same `form`, so when both are set it tells how the background was sent.
  if (!VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) out.bg = ansiColourShown(c.bg, out.form);
  out.blink = c.attrs.blink;
  return out;
}

std::string PtyScreen::rowText(int row) const {
  std::string text;
  for (int col = 1; col <= options_.cols; ++col) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    // Skipped so that a wide glyph appears once in the text.
    if (c.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
    if (c.chars[0] == 0) {
      text += ' ';
      continue;
    }
    // Combining characters stored with the base character are appended after it.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
      term::appendUtf8(text, c.chars[i]);
    }
  }
  // For an all-blank row find_last_not_of gives npos, and npos + 1 is 0, so the row reads as "".
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string PtyScreen::rowCp437(int row) const {
  std::string bytes;
  for (int col = 1; col <= options_.cols; ++col) {
    const int b = term::unicodeToCp437(cell(row, col).glyph);
    // One byte per column even for a wide glyph's right half, which reads as a space.
    bytes += b < 0 ? '?' : static_cast<char>(b);
  }
  return bytes;
}

std::string PtyScreen::screenText() const {
  std::string text;
  for (int row = 1; row <= options_.rows; ++row) {
    text += rowText(row);
    text += '\n';
  }
  return text;
}

bool PtyScreen::cookedMode() const {
  // On Linux the master reports the terminal's (the slave's) settings.
  termios t{};
  // False as well once the master is closed, since the settings can no longer be read.
  if (master_ < 0 || tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

int PtyScreen::cursorRow() const {
  VTermPos pos{};
  // libvterm counts from 0; the harness counts from 1.
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyScreen::cursorCol() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

void PtyScreen::resize(int rows, int cols) {
  // options_ is updated first so that rowText and the other readers loop over the new size.
  options_.rows = rows;
  options_.cols = cols;
  vterm_set_size(vt_, rows, cols);
  if (master_ >= 0) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    // Only sent while the master is open; the child is then given SIGWINCH, while libvterm was
    // already resized above.
    ioctl(master_, TIOCSWINSZ, &ws);
  }
}

}  // namespace dw::test
