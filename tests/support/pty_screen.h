#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

// Runs a program in a pseudo-terminal and reads its screen through libvterm,
// for end-to-end tests of the real programs (keys in, screen out, exit code).
//
//   dw::test::PtyScreen term;
//   ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dataDir));
//   ASSERT_TRUE(term.waitForText("Main Menu"));
//   term.sendKey(dw::key::Down);
//   term.sendKey(dw::key::Enter);
//   ASSERT_TRUE(term.waitForText("Show Open Problems"));
//   EXPECT_EQ(term.cell(5, 10).attr(), 0x1F);      // white on blue
//   EXPECT_EQ(term.rowCp437(4).substr(28, 27), expectedBoxTop);
//   term.sendKey(dw::key::CtrlEsc);
//   EXPECT_EQ(term.waitExit(), 0);
//   EXPECT_FALSE(term.altScreen());                // the terminal is given back
//   EXPECT_TRUE(term.cookedMode());
//
// A failed wait leaves the screen as it was; print it with screenText():
//   ASSERT_TRUE(term.waitForText("Print Reports")) << term.screenText();
//
// The child gets TERM=xterm-256color, LC_ALL=C.UTF-8, DESK_ESCDELAY (the
// harness's escape delay) and a 25 x 80 terminal, with the given directory as
// its current directory. Everything else in the environment is inherited.
//
// Nothing here sleeps for a fixed time: each wait pumps the program's output
// into libvterm (and libvterm's answers, such as device attributes, back to
// the program) until its condition holds or its timeout passes. The one wait
// on the clock is the escape delay: after sendKey(key::Esc) the next send
// first lets the program see the ESC alone for longer than its delay.
//
// Rows and columns count from 1, as in the screen model. A destroyed
// PtyScreen kills a child that is still running.
namespace dw::test {

// How a cell's colours were sent: palette codes, 256-colour entries or
// 24-bit values.
enum class ColourForm { Palette, Indexed256, Direct };

struct ScreenCell {
  char32_t glyph = U' ';  // a never-written cell reads as a space
  // The colour shown as an ANSI palette index (0..15), also when it came as
  // the 256-colour entry or the 24-bit value of that colour's VGA shade; -1
  // for the default colour or any other.
  int fg = -1;
  int bg = -1;
  ColourForm form = ColourForm::Palette;
  bool blink = false;

  // The text-mode attribute byte that shows like this (PC colour order:
  // ANSI red and blue swapped back), or -1 when a colour is not one of the
  // 16 (fg) or 8 (bg) a cell can have, e.g. the terminal's default.
  int attr() const {
    auto pc = [](int ansi) { return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); };
    if (fg < 0 || fg > 15 || bg < 0 || bg > 7) return -1;
    return pc(fg) | (pc(bg) << 4) | (blink ? 0x80 : 0);
  }
};

class PtyScreen {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  struct Options {
    int rows = 25;
    int cols = 80;
    int escDelayMs = 50;  // passed to the child as DESK_ESCDELAY
    // Answer kitty's keyboard query (CSI ? u) with the flags pushed, as a
    // terminal with the extended keys the harness sends does.
    bool answerKittyQuery = true;
    std::vector<std::pair<std::string, std::string>> env;  // extra or replaced variables
  };

  PtyScreen();
  explicit PtyScreen(Options options);
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Starts `program` (a path; not searched for) with `args` in `cwd`.
  // False (with a gtest failure) if it cannot be started.
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd);
  pid_t pid() const { return pid_; }
  bool running();

  // ---- input ----
  void send(std::string_view bytes);
  // A key code of platform/keys.h, as xterm-256color with the kitty/xterm
  // extended keys sends it: Enter "\r", Esc alone (see above), F1 "ESC O P",
  // Ctrl-Enter "CSI 13;5u", Ctrl-Esc "CSI 27;5u", keypad * "ESC O j", keypad
  // keys in navigation mode (key::KeypadNav + n) as kitty's KP_ codes,
  // printable codes 32..255 as the UTF-8 of their code page 437 glyph.
  void sendKey(int keyCode);
  void sendKeys(std::initializer_list<int> keyCodes);
  // Typed text, given in code page 437.
  void sendText(std::string_view cp437);

  // ---- waiting ----
  bool waitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kDefaultTimeout);
  // `text` (UTF-8) appears within one row.
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Pumps output for at most `timeout`, returning early once the program has
  // been quiet for `quiet`. For "nothing more happens" checks.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100),
              std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // The exit code; 128 + the signal if it was killed; -1 if it did not end in
  // time (it is then killed). Reads all its remaining output first.
  int waitExit(std::chrono::milliseconds timeout = kDefaultTimeout);

  // ---- the screen ----
  std::string rowText(int row) const;   // UTF-8, trailing blanks removed
  std::string rowCp437(int row) const;  // exactly `cols` bytes of code page 437 ('?' for other glyphs)
  std::string screenText() const;       // all rows, for failure messages
  ScreenCell cell(int row, int col) const;
  int cursorRow() const;
  int cursorCol() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }
  int bells() const { return bells_; }
  // Whether the terminal's line discipline is in cooked mode (ICANON and
  // ECHO on), as a shell expects it; false while a program has it raw.
  bool cookedMode() const;
  // CSI sequences libvterm does not act on, as "CSI >1u", "CSI >4;2m", in order.
  const std::vector<std::string>& unrecognised() const { return unrecognised_; }
  // Everything the program wrote, raw.
  const std::string& output() const { return output_; }

  // Resizes the terminal (the program gets SIGWINCH).
  void resize(int rows, int cols);

 private:
  bool pumpOnce(int timeoutMs);  // true if output was read
  bool connected() const { return master_ >= 0 && !hungUp_; }
  void waitOutEscape();
  void closeMaster();

  friend struct PtyScreenCallbacks;

  Options options_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  bool hungUp_ = false;  // no process has the terminal open any more
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
  long kittyFlags_ = 0;
  std::vector<std::string> unrecognised_;
  std::string output_;
  std::chrono::steady_clock::time_point escapeQuietUntil_{};
};

}  // namespace dw::test
