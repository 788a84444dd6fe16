// The terminal backend end to end: the probe program (tests/support/pty_probe)
// runs in a pseudo-terminal and its screen is read through libvterm.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/term/cp437.h"
#include "platform/term/terminal_sequences.h"
#include "tests/support/pty_screen.h"

#if defined(__SANITIZE_ADDRESS__)
#define DESK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DESK_UNDER_ASAN 1
#endif
#endif

namespace dw::term {
namespace {

using dw::test::PtyScreen;
using namespace dw::key;

constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

class ProbeTest : public ::testing::Test {
 protected:
  // Starts the probe and waits for its first screen.
  void start(PtyScreen::Options options = {}) {
    term_ = std::make_unique<PtyScreen>(std::move(options));
    ASSERT_TRUE(term_->start(TERM_PROBE_PATH, {}, ::testing::TempDir()));
    // The whole first frame: its last cell, then the cursor, come last.
    ASSERT_TRUE(term_->waitFor([&] {
      return term_->rowText(24).find("keys=0 ") != std::string::npos && term_->cell(25, 80).glyph == U'E' &&
             term_->cursorVisible();
    })) << term_->screenText();
  }

  // The key codes the probe has shown, oldest first.
  std::vector<int> keysShown() const {
    std::string all;
    for (int row = 7; row <= 22; ++row) all += term_->rowText(row) + " ";
    std::istringstream in(all);
    std::vector<int> codes;
    for (int code; in >> code;) codes.push_back(code);
    return codes;
  }

  void waitForKeys(std::size_t count) {
    ASSERT_TRUE(term_->waitForText("keys=" + std::to_string(count) + " ")) << term_->screenText();
  }

  // Rows 2-5 hold glyph i in attribute i; row 25 ends in 'E' on red.
  void expectProbeScreen() {
    int mismatches = 0;
    for (int i = 0; i < 256; ++i) {
      const auto cell = term_->cell(2 + i / 80, 1 + i % 80);
      const bool ok = cell.glyph == cp437ToUnicode(static_cast<std::uint8_t>(i)) &&
                      cell.fg == kAnsiOfPc[i & 0x0F] && cell.bg == kAnsiOfPc[(i >> 4) & 0x07] &&
                      cell.blink == bool(i & 0x80) && cell.attr() == i;
      if (!ok && ++mismatches <= 3) {
        ADD_FAILURE() << "glyph " << i << " shows U+" << std::hex << static_cast<std::uint32_t>(cell.glyph) << std::dec << " fg "
                      << cell.fg << " bg " << cell.bg << " blink " << cell.blink;
      }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(term_->rowText(1), " term_probe");
    EXPECT_EQ(term_->cell(25, 80).glyph, U'E');
    EXPECT_EQ(term_->cell(25, 80).bg, 1);
  }

  void quit() {
    term_->sendKey(ctrl('Q'));
    EXPECT_EQ(term_->waitExit(), 0) << term_->screenText();
  }

  void expectRestored() {
    EXPECT_FALSE(term_->altScreen());
    EXPECT_TRUE(term_->cursorVisible());
    EXPECT_TRUE(term_->cookedMode());
  }

  bool logged(const std::string& sequence) const {
    for (const auto& s : term_->unrecognised()) {
      if (s == sequence) return true;
    }
    return false;
  }

  std::unique_ptr<PtyScreen> term_;
};

TEST_F(ProbeTest, StartDrawsTheModelAndStopRestoresTheTerminal) {
  start();
  EXPECT_TRUE(term_->altScreen());
  EXPECT_TRUE(term_->cursorVisible());
  EXPECT_FALSE(term_->cookedMode());
  EXPECT_EQ(term_->cursorRow(), 24);
  EXPECT_EQ(term_->cursorCol(), 70);
  expectProbeScreen();
  // kitty's push comes after the switch to the alternate screen.
  EXPECT_NE(term_->output().find(std::string(seq::kEnterAltScreen) + std::string(seq::kKittyPush)),
            std::string::npos);
  EXPECT_TRUE(logged("CSI >29u"));
  EXPECT_TRUE(logged("CSI >4;2m"));

  quit();
  expectRestored();
  EXPECT_TRUE(logged("CSI >4m"));
  // The whole stop sequence, then the device-attributes request whose answer
  // ends the drain.
  EXPECT_NE(term_->output().find(std::string(seq::kStop) + std::string(seq::kRequestDeviceAttributes)),
            std::string::npos);
}

// The start's questions: kitty's flags answered or not, the set-up name from
// the environment.
TEST_F(ProbeTest, ExtendedKeysAreKnownFromTheTerminalsAnswer) {
  struct Case {
    bool answer;
    std::vector<std::pair<std::string, std::string>> env;
    const char* facts;
  } cases[] = {
      {true, {{"TMUX", ""}}, "ext=1 setup="},
      {false, {{"TMUX", ""}, {"TERM", "rxvt-unicode-256color"}}, "ext=0 setup=urxvt.Xresources"},
      // tmux answers for the terminal outside it, but sends Ctrl-M as Enter.
      {true, {{"TMUX", "/tmp/tmux-0/default,1,0"}}, "ext=0 setup=tmux.conf"},
  };
  for (const Case& c : cases) {
    PtyScreen::Options options;
    options.answerKittyQuery = c.answer;
    options.env = c.env;
    start(options);
    EXPECT_NE(term_->rowText(24).find(c.facts), std::string::npos) << term_->rowText(24);
    EXPECT_TRUE(logged("CSI ?u"));
    quit();
  }
}

// Colours go out as the environment and the terminal allow, and show the
// same attribute either way.
TEST_F(ProbeTest, ColoursFollowTheTerminal) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    dw::test::ColourForm form;
  } cases[] = {
      {{{"COLORTERM", "truecolor"}}, dw::test::ColourForm::Direct},
      {{{"COLORTERM", "24bit"}, {"TERM", "xterm"}}, dw::test::ColourForm::Direct},
      {{{"COLORTERM", "truecolor"}, {"DESK_PALETTE", "terminal"}}, dw::test::ColourForm::Palette},
      {{{"COLORTERM", ""}, {"DESK_PALETTE", "256"}}, dw::test::ColourForm::Indexed256},
      {{{"COLORTERM", ""}, {"TERM", "linux"}}, dw::test::ColourForm::Palette},
      // Nothing in the environment: libvterm keeps the 24-bit colour it is asked about.
      {{{"COLORTERM", ""}, {"TERM", "xterm"}}, dw::test::ColourForm::Direct},
  };
  for (const Case& c : cases) {
    PtyScreen::Options options;
    options.env = c.env;
    start(options);
    expectProbeScreen();
    EXPECT_EQ(term_->cell(2, 1 + 0x1F).form, c.form) << c.env[0].second;
    quit();
  }
}

struct Profile {
  const char* name;
  const char* term;  // TERM for the program, or nullptr for xterm-256color
  std::string bytes;
  std::vector<int> keys;
};

class ProbeProfileTest : public ProbeTest, public ::testing::WithParamInterface<Profile> {};

TEST_P(ProbeProfileTest, RawBytesDecodeToKeyCodes) {
  const Profile& p = GetParam();
  PtyScreen::Options options;
  if (p.term) options.env.emplace_back("TERM", p.term);
  start(options);
  term_->send(p.bytes);
  waitForKeys(p.keys.size());
  EXPECT_EQ(keysShown(), p.keys);
  quit();
}

const std::string E = "\x1b";

INSTANTIATE_TEST_SUITE_P(
    Terminals, ProbeProfileTest,
    ::testing::Values(
        Profile{"xterm", nullptr,
                E + "[27;5;13~" + E + "[27;5;27~" + E + "[27;5;109~" + E + "Oj" + E + "OP" + E + "[21~" +
                    E + "[1;5H" + E + "[6;5~" + E + "[Z" + E + "Op\r\x7f\x01",
                {CtrlEnter, CtrlEsc, CtrlM, KeypadStar, F1, F10, CtrlHome, CtrlPgDn, ShiftTab, '0', Enter,
                 Backspace, CtrlA}},
        Profile{"kitty", nullptr,
                E + "[13;5u" + E + "[27;5u" + E + "[109;5u" + E + "[109;3u" + E + "[57411u" + E +
                    "[57399u" + E + "[57417u" + E + "[27u",
                {CtrlEnter, CtrlEsc, CtrlM, CtrlM, KeypadStar, '0', KeypadNav + 4, Esc}},
        Profile{"tmux", nullptr, E + "[13;5u" + E + "[27;5u\r" + E + "Oj" + E + "[1~" + E + "[4~",
                {CtrlEnter, CtrlEsc, Enter, KeypadStar, Home, End}},
        Profile{"vte", nullptr, E + "[21~" + E + "OQ" + E + "m" + E + "OH" + E + "[5;5~",
                {F10, F2, CtrlM, Home, CtrlPgUp}},
        Profile{"linux", "linux", E + "[[A" + E + "[[E" + E + "OR" + E + "Op" + E + "\t",
                {F1, F5, KeypadStar, KeypadNav + 0, ShiftTab}},
        Profile{"utf8", nullptr, std::string("\xc3\xa9\xe2\x95\x94" "a") + E + "[?62;22c" "b",
                {0x82, 0xC9, 'a', 'b'}}),
    [](const ::testing::TestParamInfo<Profile>& info) { return std::string(info.param.name); });

// Every key the harness can send arrives as its own code: the harness and
// the decoder agree.
TEST_F(ProbeTest, HarnessKeysDecodeToTheirOwnCodes) {
  std::vector<int> special = {Enter, Backspace, Tab, ShiftTab, KeypadStar, Home, End, Up, Down, Left,
                              Right, PgUp, PgDn, Ins, Del, CtrlEsc, CtrlEnter, CtrlHome, CtrlEnd,
                              CtrlPgUp, CtrlPgDn};
  for (int f = F1; f <= F10; ++f) special.push_back(f);
  for (int k = KeypadNav; k <= KeypadNavLast; ++k) special.push_back(k);
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (c != 'Q' && c != 'X' && c != 'B' && c != 'P') special.push_back(ctrl(c));  // the probe's own
  }
  std::vector<int> printable;
  for (int c = 32; c <= 255; ++c) printable.push_back(c);

  for (const std::vector<int>* batch : {&special, &printable}) {
    start();
    for (int code : *batch) term_->sendKey(code);
    waitForKeys(batch->size());
    const std::vector<int> shown = keysShown();  // the newest that fit on the screen
    ASSERT_LE(shown.size(), batch->size());
    EXPECT_EQ(shown, std::vector<int>(batch->end() - static_cast<long>(shown.size()), batch->end()));
    EXPECT_GE(shown.size(), std::min<std::size_t>(batch->size(), 150));
    quit();
  }
}

TEST_F(ProbeTest, LoneEscWaitsOutItsDelay) {
  start();
  term_->sendKey(Esc);
  term_->send("[A");  // sent only after the delay: '[' and 'A', not Up
  term_->send(E + "[A");
  waitForKeys(4);
  EXPECT_EQ(keysShown(), (std::vector<int>{Esc, '[', 'A', Up}));
  quit();
}

TEST_F(ProbeTest, EscDelayComesFromTheEnvironment) {
  PtyScreen::Options options;
  options.escDelayMs = 2000;  // DESK_ESCDELAY
  start(options);
  term_->send(E);
  term_->settle(std::chrono::milliseconds(100));  // well past the default 50 ms
  term_->send("[A");
  waitForKeys(1);
  EXPECT_EQ(keysShown(), (std::vector<int>{Up}));
  quit();
}

TEST_F(ProbeTest, ExitWithoutShutdownRestoresTheTerminal) {
  start();
  term_->sendKey(ctrl('X'));
  EXPECT_EQ(term_->waitExit(), 3);
  expectRestored();
  EXPECT_NE(term_->output().find(seq::kStop), std::string::npos);
}

TEST_F(ProbeTest, BeepSendsBel) {
  start();
  const int before = term_->bells();
  term_->sendKey(ctrl('B'));
  EXPECT_TRUE(term_->waitFor([&] { return term_->bells() == before + 1; }));
  quit();
}

class ProbeSignalTest : public ProbeTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProbeSignalTest, FatalSignalRestoresTheTerminal) {
  const int sig = GetParam();
  start();
  ASSERT_TRUE(term_->altScreen());
  kill(term_->pid(), sig);
  const int code = term_->waitExit();
#ifdef DESK_UNDER_ASAN
  // The sanitizer reports a SEGV itself and exits.
  if (sig == SIGSEGV) {
    EXPECT_NE(code, 0);
  } else {
    EXPECT_EQ(code, 128 + sig);
  }
#else
  EXPECT_EQ(code, 128 + sig);
#endif
  expectRestored();
  EXPECT_NE(term_->output().find(seq::kStop), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProbeSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_F(ProbeTest, ChildGetsACookedTerminalAndTheScreenComesBack) {
  start();
  term_->sendKey(ctrl('P'));
  ASSERT_TRUE(term_->waitForText("child>")) << term_->screenText();
  expectRestored();
  term_->send("hello\r");
  // Echoed by the terminal itself: cooked mode is back for the child.
  ASSERT_TRUE(term_->waitFor([&] { return term_->altScreen(); })) << term_->screenText();
  const std::size_t echo = term_->output().find("child> hello");
  ASSERT_NE(echo, std::string::npos);
  EXPECT_NE(term_->output().find(seq::start(), echo), std::string::npos);
  waitForKeys(1);
  EXPECT_EQ(keysShown(), (std::vector<int>{ctrl('P')}));
  expectProbeScreen();
  quit();
}

// The probe's count of key::Redraw, from its status row.
int redrawsShown(const PtyScreen& term) {
  const std::string status = term.rowText(24);
  const std::size_t at = status.find("redraws=");
  return at == std::string::npos ? -1 : std::stoi(status.substr(at + 8));
}

TEST_F(ProbeTest, StopSignalsGiveTheTerminalBackAndContinueRepaints) {
  start();
  // SIGTSTP from outside (Ctrl-Z is a key): the terminal is restored first.
  // (The probe leads its own session, so the stop itself may be discarded;
  // either way the program takes the terminal back and repaints.)
  std::size_t mark = term_->output().size();
  kill(term_->pid(), SIGTSTP);
  ASSERT_TRUE(term_->waitFor([&] { return term_->output().find(seq::kStop, mark) != std::string::npos; }));
  kill(term_->pid(), SIGCONT);
  ASSERT_TRUE(term_->waitFor([&] {
    return redrawsShown(*term_) >= 1 && term_->output().find(seq::start(), mark) != std::string::npos;
  })) << term_->screenText();
  term_->settle();
  EXPECT_TRUE(term_->altScreen());
  expectProbeScreen();

  // SIGSTOP cannot be caught: the terminal stays ours, and after SIGCONT the
  // screen is set up again without pushing kitty's flags a second time.
  const int redraws = redrawsShown(*term_);
  mark = term_->output().size();
  kill(term_->pid(), SIGSTOP);
  kill(term_->pid(), SIGCONT);
  ASSERT_TRUE(term_->waitFor([&] { return redrawsShown(*term_) > redraws; })) << term_->screenText();
  const std::string afterStop = term_->output().substr(mark);
  EXPECT_EQ(afterStop.find(seq::kStop), std::string::npos);
  EXPECT_EQ(afterStop.find(seq::kKittyPush), std::string::npos);
  EXPECT_NE(afterStop.find(seq::kEnterAltScreen), std::string::npos);
  expectProbeScreen();
  quit();
}

TEST_F(ProbeTest, TooSmallTerminalAsksToEnlargeAndDropsKeys) {
  start();
  term_->resize(24, 80);
  ASSERT_TRUE(term_->waitForText("this one is 80 x 24")) << term_->screenText();
  EXPECT_NE(term_->screenText().find("Deskwatch needs a terminal of at least 80 x 25"), std::string::npos);
  const int bells = term_->bells();
  term_->send("a");
  ASSERT_TRUE(term_->waitFor([&] { return term_->bells() == bells + 1; }));

  term_->resize(25, 80);
  ASSERT_TRUE(term_->waitForText("keys=0 redraws=1")) << term_->screenText();
  expectProbeScreen();

  term_->resize(25, 79);
  ASSERT_TRUE(term_->waitForText("this one is 79 x 25")) << term_->screenText();

  // Larger: drawn at the top left, the margin blank.
  term_->resize(30, 100);
  ASSERT_TRUE(term_->waitForText("keys=0 redraws=2")) << term_->screenText();
  expectProbeScreen();
  for (auto [row, col] : {std::pair{1, 81}, {1, 100}, {26, 1}, {30, 100}}) {
    const auto cell = term_->cell(row, col);
    EXPECT_EQ(cell.glyph, U' ') << row << "," << col;
    EXPECT_EQ(cell.bg, -1) << row << "," << col;
  }
  term_->send("z");
  waitForKeys(1);
  EXPECT_EQ(keysShown(), (std::vector<int>{'z'}));
  quit();
}

}  // namespace
}  // namespace dw::term
