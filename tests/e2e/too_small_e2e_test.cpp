// A terminal made smaller than 80 x 25 while a program runs: the request to
// enlarge it says how to go on, other keys only beep, and Ctrl-C ends the
// program the way leaving does, asking first where a form holds changes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

#include "platform/keys.h"
#include "tests/engine/track_io.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

using test::kWelcome;
constexpr const char* kCtrlC = "\x03";

// Shrinks the terminal and waits for the request to enlarge it.
void shrink(test::PtyScreen& term) {
  term.resize(20, 60);
  ASSERT_TRUE(term.waitFor([&] { return onScreen(term, "press Ctrl-C to quit") && onScreen(term, "60 x 20"); }))
      << term.screenText();
}

// Ctrl-C on the small screen, then the terminal back to its size once the
// program has read it (a key after it beeps: it was read after Ctrl-C).
void ctrlCThenEnlarge(test::PtyScreen& term) {
  const int bells = term.bells();
  term.send(kCtrlC);
  term.sendKey('x');
  ASSERT_TRUE(term.waitFor([&] { return term.bells() > bells; })) << term.screenText();
  term.resize(25, 80);
}

TEST(TooSmallTerminal, CtrlCEndsEitherProgramCleanly) {
  for (const char* program : {DESKMAIN_PATH, DESKPRNT_PATH}) {
    SCOPED_TRACE(program);
    test::TempDir dir;
    test::PtyScreen term;
    ASSERT_TRUE(term.start(program, {}, dir.path().string()));
    ASSERT_TRUE(term.waitFor([&] { return onScreen(term, kWelcome) || onScreen(term, "Print Reports"); }, seconds(30)))
        << term.screenText();
    shrink(term);
    // Other keys still do nothing but beep.
    const int bells = term.bells();
    term.sendKeys({key::Esc, 'q', key::F2});
    ASSERT_TRUE(term.waitFor([&] { return term.bells() >= bells + 3; })) << term.bells();
    EXPECT_TRUE(term.running());
    term.send(kCtrlC);
    EXPECT_EQ(term.waitExit(), 0);
    EXPECT_FALSE(term.altScreen());
    EXPECT_TRUE(term.cookedMode());
    EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));
  }
}

TEST(TooSmallTerminal, CtrlCInAFormWithChangesAsksLoseChangesFirst) {
  test::TempDir dir;
  test::PtyScreen term;
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.path().string()));
  ASSERT_TRUE(test::reachMainMenu(term));
  term.sendKeys({key::Enter, key::Enter});  // Manage Assignments, Show Open Problems
  // The list is empty: the form opens to add the first assignment.
  ASSERT_TRUE(term.waitForText("Record will be Added")) << term.screenText();
  term.sendText("070394");
  term.sendKeys({key::Enter, '3', key::Enter});
  // Both shown before the terminal shrinks (keys read while it is too small
  // are dropped).
  ASSERT_TRUE(term.waitFor([&] { return std::regex_search(term.screenText(), std::regex(" 7/03/94 +Priority: +3 ")); }))
      << term.screenText();

  // Going on: the form is back as it was.
  shrink(term);
  ctrlCThenEnlarge(term);
  ASSERT_TRUE(term.waitForText("Lose Changes?")) << term.screenText();
  term.sendKey('n');
  ASSERT_TRUE(term.waitFor([&] { return !onScreen(term, "Lose Changes?"); })) << term.screenText();
  EXPECT_TRUE(onScreen(term, "Record will be Added"));
  EXPECT_TRUE(term.running());

  // Quit after saving: the form saves as F10 does, and the program ends.
  shrink(term);
  ctrlCThenEnlarge(term);
  ASSERT_TRUE(term.waitForText("Lose Changes?")) << term.screenText();
  term.sendKey(key::F10);
  EXPECT_EQ(term.waitExit(), 0) << term.screenText();
  EXPECT_FALSE(term.altScreen());
  test::TrackIo track((dir.path() / "TRACK.DAT").string());
  ASSERT_TRUE(track.file.open());
  EXPECT_EQ(track.file.count(), 1);
  track.file.close();

  // Losing them: ends at once, writing nothing.
  test::PtyScreen again;
  ASSERT_TRUE(again.start(DESKMAIN_PATH, {}, dir.path().string()));
  ASSERT_TRUE(test::reachMainMenu(again));
  again.sendKeys({key::Enter, key::Enter});
  // The saved assignment is not marked open: the list is empty again.
  ASSERT_TRUE(again.waitForText("Record will be Added")) << again.screenText();
  again.sendText("080194");
  again.sendKey(key::Enter);  // the priority stays blank: saving could not complete
  ASSERT_TRUE(again.waitForText(" 8/01/94")) << again.screenText();
  shrink(again);
  ctrlCThenEnlarge(again);
  ASSERT_TRUE(again.waitForText("Lose Changes?")) << again.screenText();
  again.sendKey(key::F2);
  EXPECT_EQ(again.waitExit(), 0);
  ASSERT_TRUE(track.file.open());
  EXPECT_EQ(track.file.count(), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));
}

}  // namespace
}  // namespace dw
