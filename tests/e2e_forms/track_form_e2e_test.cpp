// The assignment form in the real tracking program, two copies of it
// running in pseudo-terminals on the same data (one directory, or one
// database reached over TCP): an assignment added from the open-problems
// list, then changed by both stations; the second to save is told and shown
// the first one's version, and saves on top of it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/date.h"
#include "platform/keys.h"
#include "tests/engine/track_io.h"
#include "tests/support/e2e_engines.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

using test::onScreen;
using test::openTheList;
using test::quit;
using test::addFirstAssignment;

namespace fs = std::filesystem;
using std::chrono::seconds;


using test::kWelcome;

// The row of the screen holding `text` (0: none).
int rowOf(const test::PtyScreen& term, std::string_view text) {
  for (int r = 1; r <= 25; ++r)
    if (term.rowText(r).find(text) != std::string::npos) return r;
  return 0;
}

class TrackFormE2e : public test::E2eEngineTest {};

TEST_P(TrackFormE2e, TwoStationsChangeTheSameAssignment) {
  if (!ready()) return;
  test::TempDir dir;
  test::PtyScreen a;
  ASSERT_TRUE(a.start(DESKMAIN_PATH, {}, dir.path().string()));
  openTheList(a);

  // The list is empty: the form opens to add the first assignment.
  addFirstAssignment(a);

  // The second station opens the same assignment for a change.
  test::PtyScreen b;
  ASSERT_TRUE(b.start(DESKMAIN_PATH, {}, dir.path().string()));
  openTheList(b);
  ASSERT_TRUE(b.waitForText(" 7/03/94")) << b.screenText();
  b.sendKey(key::Enter);
  ASSERT_TRUE(b.waitForText("Record will be Changed")) << b.screenText();

  // The first station changes the priority and saves first.
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText("Record will be Changed")) << a.screenText();
  a.sendKeys({key::Enter, '5', key::F10});
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Record will be Changed"); })) << a.screenText();

  // The second changes the LAN and saves: it is told, and sees the first
  // station's priority with its own change gone.
  b.sendKeys({key::Enter, key::Enter, '4', key::F10});
  ASSERT_TRUE(b.waitForText("Changed By Another Station!")) << b.screenText();
  const int row = rowOf(b, "Priority:");
  ASSERT_GT(row, 0) << b.screenText();
  EXPECT_NE(b.rowText(row).find("Priority:  5"), std::string::npos) << b.screenText();
  EXPECT_EQ(b.rowText(row).find("LAN:  4"), std::string::npos) << b.screenText();
  EXPECT_GE(b.bells(), 1);

  // Editing again on top of it and saving writes.
  b.sendKeys({key::Enter, key::Enter, '4', key::F10});
  ASSERT_TRUE(b.waitFor([&] { return !onScreen(b, "Record will be Changed") && !onScreen(b, "Changed By"); }))
      << b.screenText();

  quit(a);
  quit(b);
  EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));

  // On the server nothing of the data is in the directory.
  EXPECT_EQ(fs::exists(dir.path() / "TRACK.DAT"), station.files());
  test::TrackIo track((dir.path() / "TRACK.DAT").string());
  ASSERT_TRUE(track.file.open());
  ASSERT_EQ(track.file.count(), 1);
  ASSERT_TRUE(track.get(1));
  EXPECT_EQ(track.rec.DATE, dayNumber(1994, 7, 3));
  EXPECT_EQ(track.rec.PRIORITY, 5);
  EXPECT_EQ(track.rec.LAN, 4);
  EXPECT_EQ(track.rec.DOC_NUMBER, 15);
  EXPECT_EQ(track.rec.CLIENT_LN, "SMITH");
  EXPECT_EQ(track.rec.PROBLEM, "Printer jams");
  EXPECT_EQ(track.rec.FIXED, "NO");
}

TEST_P(TrackFormE2e, AnAssignmentWithItsExplanationIsThereAfterARestart) {
  if (!ready()) return;
  test::TempDir dir;
  {
    test::PtyScreen a;
    ASSERT_TRUE(a.start(DESKMAIN_PATH, {}, dir.path().string()));
    openTheList(a);
    ASSERT_TRUE(a.waitForText("Record will be Added")) << a.screenText();
    a.sendText("120126");
    a.sendKeys({key::Enter, '2', key::Enter, '7', key::Enter});
    a.sendText("4242");
    a.sendKey(key::Enter);
    a.sendText("JONES");
    a.sendKeys({key::Enter, key::Enter});
    a.sendText("Mail will not start");
    a.sendKey(key::F6);
    ASSERT_TRUE(a.waitForText("Enter an Expanded Explanation Here")) << a.screenText();
    a.sendText("Profile was damaged; rebuilt it.");
    a.sendKey(key::Enter);
    a.sendText("Works again.");
    a.sendKey(key::F10);  // leaves the editor with the text
    ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Enter an Expanded Explanation Here"); })) << a.screenText();
    a.sendKeys({key::Enter, key::Enter, key::Enter, 'n', key::F10});
    ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Record will be Added") && onScreen(a, "12/01/26"); }))
        << a.screenText();
    quit(a);
  }

  test::PtyScreen b;
  ASSERT_TRUE(b.start(DESKMAIN_PATH, {}, dir.path().string()));
  openTheList(b);
  ASSERT_TRUE(b.waitForText("12/01/26")) << b.screenText();
  EXPECT_TRUE(onScreen(b, "4242")) << b.screenText();
  // Its explanation, through the form's F6.
  b.sendKey(key::Enter);
  ASSERT_TRUE(b.waitForText("Record will be Changed")) << b.screenText();
  b.sendKey(key::F6);
  ASSERT_TRUE(b.waitForText("Profile was damaged; rebuilt it.")) << b.screenText();
  EXPECT_TRUE(onScreen(b, "Works again.")) << b.screenText();
  b.sendKeys({key::F10, key::F2});
  ASSERT_TRUE(b.waitFor([&] { return !onScreen(b, "Record will be Changed"); })) << b.screenText();
  // And in the list of all assignments by DOC number.
  b.sendKey(key::F2);
  ASSERT_TRUE(b.waitFor([&] { return !onScreen(b, "Show Assignments By Date"); })) << b.screenText();
  b.sendKeys({key::Down, key::Enter});
  ASSERT_TRUE(b.waitForText("Show Assignments By DOC#")) << b.screenText();
  ASSERT_TRUE(b.waitForText("4242")) << b.screenText();
  b.sendKey(key::Enter);
  ASSERT_TRUE(b.waitForText("Record will be Changed")) << b.screenText();
  b.sendKey(key::F6);
  ASSERT_TRUE(b.waitForText("Profile was damaged; rebuilt it.")) << b.screenText();
  b.sendKeys({key::F10, key::F2, key::F2});
  ASSERT_TRUE(b.waitFor([&] { return !onScreen(b, "Show Assignments By DOC#"); })) << b.screenText();
  b.sendKeys({key::Down, key::Enter});  // Return to Main Menu
  ASSERT_TRUE(b.waitForText("Assignment Tracker")) << b.screenText();
  b.sendKeys({key::Down, key::Down, key::Down, key::Down, key::Enter});
  ASSERT_TRUE(b.waitForText(kWelcome)) << b.screenText();
  b.sendKey(key::Esc);
  EXPECT_EQ(b.waitExit(), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));
}

DESK_ON_BOTH_ENGINES(TrackFormE2e);

}  // namespace
}  // namespace dw
