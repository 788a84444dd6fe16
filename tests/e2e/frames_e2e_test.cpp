// The tracking program's frame in a pseudo-terminal: the welcome screen and
// main menu, and running the report program from "Reports".
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/keys.h"
#include "tests/support/e2e_engines.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;


std::size_t count(const std::string& haystack, const std::string& needle, std::size_t from = 0) {
  std::size_t n = 0;
  for (auto p = haystack.find(needle, from); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
  return n;
}

using test::kWelcome;

TEST(Frame, QuitToDosReturnsToTheWelcomeScreen) {
  test::TempDir dir;
  test::PtyScreen term;
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.path().string()));
  ASSERT_TRUE(test::reachMainMenu(term));
  term.sendKeys({key::Down, key::Down, key::Down, key::Down, key::Enter});
  ASSERT_TRUE(term.waitFor([&] { return term.rowText(16).find(kWelcome) != std::string::npos; })) << term.screenText();
  EXPECT_EQ(term.rowText(8).find("Assignment Tracker"), std::string::npos);
  term.sendKey(key::Esc);
  EXPECT_EQ(term.waitExit(), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));
}

// The report program works on the data the tracking program works on: the
// same DESK_DATABASE, or none.
class FrameWithData : public test::E2eEngineTest {};

TEST_P(FrameWithData, ReportsRunsTheReportProgramAndComesBack) {
  if (!ready()) return;
  test::TempDir dir;
  test::PtyScreen term;
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.path().string()));
  ASSERT_TRUE(test::reachMainMenu(term));
  const std::size_t before = term.output().size();
  term.sendKeys({key::Down, key::Down, key::Enter});
  ASSERT_TRUE(term.waitForText("Print Reports", seconds(30))) << term.screenText();
  EXPECT_TRUE(term.altScreen());
  term.sendKey(key::Esc);
  ASSERT_TRUE(term.waitForText("Assignment Tracker", seconds(30))) << term.screenText();
  term.settle();
  // Both programs opened the files again, each saying so on line 25, and the
  // main menu is back on the item chosen, line 25 blank again.
  EXPECT_GE(count(term.output(), "Sharing File: ", before), 2u);
  EXPECT_EQ(term.rowText(25), "");
  EXPECT_EQ(term.cell(15, 36).fg, 15);  // "Reports" still highlighted
  EXPECT_TRUE(term.altScreen());
  // The data files are usable: the report program can be run again.
  term.sendKey(key::Enter);
  ASSERT_TRUE(term.waitForText("Print Reports", seconds(30))) << term.screenText();
  term.sendKey(key::F2);
  ASSERT_TRUE(term.waitForText("Assignment Tracker", seconds(30))) << term.screenText();
  term.sendKeys({key::Down, key::Down, key::Enter});
  ASSERT_TRUE(term.waitForText(kWelcome)) << term.screenText();
  term.sendKey(key::Esc);
  EXPECT_EQ(term.waitExit(), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));
  EXPECT_FALSE(term.altScreen());
  EXPECT_EQ(fs::exists(dir.path() / "TRACK.DAT"), station.files());
}

DESK_ON_BOTH_ENGINES(FrameWithData);

TEST(Frame, MissingReportProgramLeavesTheUserInTheMainMenu) {
  test::TempDir bin, dir;
  // A copy of the tracking program alone in its folder, with no report
  // program on the search path either.
  const fs::path lonely = bin.path() / "deskmain";
  fs::copy_file(DESKMAIN_PATH, lonely);
  test::PtyScreen::Options opt;
  opt.env.push_back({"PATH", bin.path().string() + "/nowhere"});
  test::PtyScreen term(opt);
  ASSERT_TRUE(term.start(lonely.string(), {}, dir.path().string()));
  ASSERT_TRUE(test::reachMainMenu(term));
  term.sendKeys({key::Down, key::Down, key::Enter});
  ASSERT_TRUE(term.waitForText("Cannot run DESKPRNT.EXE")) << term.screenText();
  ASSERT_TRUE(term.waitForText("Assignment Tracker", seconds(10))) << term.screenText();
  EXPECT_TRUE(term.running());
  term.sendKeys({key::Down, key::Down, key::Enter});
  ASSERT_TRUE(term.waitForText(kWelcome)) << term.screenText();
  term.sendKey(key::Esc);
  EXPECT_EQ(term.waitExit(), 0);
}

}  // namespace
}  // namespace dw
