// The history of an assignment in the real tracking program: an assignment
// added and changed, then F8 in its form, Enter on the first version, F10 to
// copy it back and F10 to save. The stored assignment has its first values
// again and the copy is the newest entry of its history.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/engine/record_file.h"
#include "platform/keys.h"
#include "records/file_layouts.h"
#include "records/history_record.h"
#include "tests/engine/track_io.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/e2e_engines.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using test::onScreen;

// The screen row holding `text` (0: none).
int rowOf(const test::PtyScreen& term, std::string_view text) {
  for (int r = 1; r <= 25; ++r)
    if (term.rowText(r).find(text) != std::string::npos) return r;
  return 0;
}

// Every history entry of the site, in the order they were written.
std::vector<HistoryRecord> historyOf(const fs::path& dir) {
  std::vector<HistoryRecord> out;
  engine::RecordFile file(historyLayout(), (dir / "TRACK.DAT").string());
  EXPECT_TRUE(file.open());
  HistoryRecord::Image image{};
  std::vector<std::uint8_t> memo(kHistoryMemoSize);
  file.setStart(0);
  while (file.next(image, memo)) {
    HistoryRecord h;
    h.decode(image);
    out.push_back(h);
  }
  return out;
}

class HistoryE2e : public test::E2eEngineTest {};

TEST_P(HistoryE2e, AnEarlierVersionIsCopiedBackAndSaved) {
  if (!ready()) return;
  test::TempDir dir;
  test::PtyScreen a;
  ASSERT_TRUE(a.start(DESKMAIN_PATH, {}, dir.path().string()));
  test::openTheList(a);
  test::addFirstAssignment(a);  // priority 3, DOC 15

  // The priority goes up to 5.
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText("Record will be Changed")) << a.screenText();
  a.sendKeys({key::Enter, '5', key::F10});
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Record will be Changed"); })) << a.screenText();

  // Its history: the change on top, the add below it.
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText("Record will be Changed")) << a.screenText();
  a.sendKey(key::F8);
  ASSERT_TRUE(a.waitForText("History of DOC   15")) << a.screenText();
  a.settle();
  // Title, divider and heading above the rows.
  const int top = rowOf(a, "History of DOC") + 3;
  EXPECT_NE(a.rowText(top).find("Priority "), std::string::npos) << a.screenText();
  EXPECT_NE(a.rowText(top + 1).find("Date, Priority"), std::string::npos) << a.screenText();

  // The add's version beside the form: priority 3 then, 5 now.
  a.sendKeys({key::Down, key::Enter});
  ASSERT_TRUE(a.waitForText("This version")) << a.screenText();
  ASSERT_TRUE(a.waitForText("Right to Look")) << a.screenText();  // the last row drawn
  a.settle();
  const int priority = rowOf(a, "Priority");
  ASSERT_GT(priority, 0) << a.screenText();
  // Marked, 3 in the version's column, 5 in the form's.
  EXPECT_NE(a.rowText(priority).find("Priority     *  3                              5 "), std::string::npos)
      << a.screenText();

  // Copied into the form and saved.
  a.sendKey(key::F10);
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "This version") && !onScreen(a, "History of DOC"); }))
      << a.screenText();
  ASSERT_TRUE(a.waitForText("Priority:  3")) << a.screenText();
  a.sendKey(key::F10);
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Record will be Changed"); })) << a.screenText();
  test::quit(a);
  EXPECT_FALSE(fs::exists(dir.path() / "ERROR.LOG"));

  test::TrackIo track((dir.path() / "TRACK.DAT").string());
  ASSERT_TRUE(track.file.open());
  ASSERT_EQ(track.file.count(), 1);
  ASSERT_TRUE(track.get(1));
  EXPECT_EQ(track.rec.PRIORITY, 3);
  EXPECT_EQ(track.rec.DOC_NUMBER, 15);
  const std::vector<HistoryRecord> entries = historyOf(dir.path());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].ACTION.trimmed(), "ADDED");
  EXPECT_EQ(entries[2].ACTION.trimmed(), "CHANGED");
  EXPECT_EQ(entries[2].CHANGED.trimmed(), "Priority");
  EXPECT_EQ(entries[2].BEFORE.PRIORITY, 5);
  EXPECT_EQ(entries[2].AFTER, entries[0].AFTER);
}

DESK_ON_BOTH_ENGINES(HistoryE2e);

}  // namespace
}  // namespace dw
