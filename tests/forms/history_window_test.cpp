// The history window of the assignment form: F8 lists the assignment's saved
// versions newest first, Enter shows one beside the form's values with the
// differing fields marked, F10 copies it into the form and the form's save
// writes it as a new change (with its own history entry).
#include <string>
#include <vector>

#include "common/picture.h"
#include "records/history_record.h"
#include "tests/forms/forms_fixture.h"
#include "tracker/history/assignment_history.h"
#include "tracker/history/version_rows.h"

namespace dw::test {
namespace {

// Four lines in a column of the version window.
constexpr const char* kLongExplanation =
    "Fuser worn out; replaced it. The old one had burnt paper stuck in the rollers, and the drum was scratched too.";

class HistoryWindow : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    if (!HISTORY_FILE.isOpen()) {
      ASSERT_TRUE(HISTORY_FILE.open()) << errorText();
    }
  }

  // An assignment saved three times by another station: added with
  // priority 3, the priority raised to 5, then fixed with an explanation.
  RecPos threeSaves() {
    TrackRecord r = sample();
    EXPECT_TRUE(other.add(r, "First look")) << errorText();
    const RecPos pos = other.file.position();
    r.PRIORITY = 5;
    EXPECT_TRUE(other.get(pos) && other.put(r, "First look")) << errorText();
    r.FIXED = "YES";
    r.COMMENT1 = "Replaced the fuser unit of the printer in roo";  // all 45 characters
    EXPECT_TRUE(other.get(pos) && other.put(r, kLongExplanation)) << errorText();
    return pos;
  }

  // The entries of a DOC number, oldest first.
  std::vector<HistoryRecord> entries(double doc) {
    std::vector<HistoryRecord> out;
    HIS.clear(ClearTo::Low);
    HISTORY_FILE.setStart(HIS_DOC_KEY);
    while (HISTORY_FILE.next(RowFilter().equal(HisField::DOC_NUMBER, doc))) out.push_back(HIS);
    return out;
  }

  // The grid at a wait, as text rows.
  std::string rowText(std::size_t wait, int row) const {
    std::string s;
    for (int c = 1; c <= kCols; ++c) s += static_cast<char>(waitAt(wait).grid.at(row, c).ch);
    return s;
  }
  // The first wait whose screen shows `text` (one past the last: none).
  std::size_t waitWith(std::string_view text, std::size_t from = 0) const {
    for (std::size_t w = from; w < backend.waits.size(); ++w)
      if (hasText(backend.waits[w].grid, text)) return w;
    ADD_FAILURE() << "never on screen: " << text;
    return backend.waits.size();
  }
  // The first screen row at a wait that holds `text` (0: none).
  int rowWith(std::size_t wait, std::string_view text) const {
    for (int r = 1; r <= kRows; ++r)
      if (rowText(wait, r).find(text) != std::string::npos) return r;
    return 0;
  }
};

TEST(VersionRows, NameEveryFieldOnceMarkWhatDiffersAndShowValuesAsTheFormDoes) {
  TrackRecord then;
  then.DATE = 69000;  // 11/30/88
  then.PRIORITY = 3;
  then.DOC_NUMBER = 15;
  then.FIXED = "NO";
  then.PROBLEM2 = "second line";
  then.COMMENT3 = "old third";
  TrackRecord now = then;
  now.PRIORITY = 12;
  now.DATE_FIX = 69001;
  now.COMMENT3 = "new third";

  const std::vector<VersionRow> rows = versionRows(then, now);
  struct Want {
    std::string name, version, now;
    bool differs;
  };
  const Want want[] = {
      {"Date", formatDate(69000), formatDate(69000), false},
      {"Priority", " 3", "12", true},
      {"LAN", " 0", " 0", false},
      {"DOC No.", "  15", "  15", false},
      {"Customer", "", "", false},
      {"TR Code", "  0", "  0", false},
      {"Problem", "", "", false},
      {"", "second line", "second line", false},
      {"Reassigned To", "", "", false},
      {"Fixed", "NO", "NO", false},
      {"Date Fixed", "", formatDate(69001), true},
      {"Minutes", "  0", "  0", false},
      {"Solution", "", "", false},
      {"", "", "", false},
      {"", "old third", "new third", true},
      {"", "", "", false},
  };
  ASSERT_EQ(rows.size(), std::size(want));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, want[i].name) << i;
    EXPECT_EQ(rows[i].version, want[i].version) << i;
    EXPECT_EQ(rows[i].now, want[i].now) << i;
    EXPECT_EQ(rows[i].differs, want[i].differs) << i;
  }

  EXPECT_FALSE(explanationsDiffer(TrackMemo("same"), TrackMemo("same")));
  EXPECT_TRUE(explanationsDiffer(TrackMemo("same"), TrackMemo("same.")));
  EXPECT_EQ(memoText(TrackMemo("two\r\nlines")), "two\r\nlines");
}

TEST(VersionRows, AVersionIsWhatTheSaveLeftOrWhatWasDeleted) {
  HistoryRecord e;
  e.BEFORE.PRIORITY = 1;
  e.AFTER.PRIORITY = 2;
  const HistoryMemo memo = historyMemo(TrackMemo("before"), TrackMemo("after"));
  for (const char* action : {"ADDED", "CHANGED"}) {
    e.ACTION = action;
    EXPECT_EQ(versionRecord(e).PRIORITY, 2) << action;
    EXPECT_EQ(memoText(versionMemo(e, memo)), "after") << action;
  }
  e.ACTION = "DELETED";
  EXPECT_EQ(versionRecord(e).PRIORITY, 1);
  EXPECT_EQ(memoText(versionMemo(e, memo)), "before");
}

TEST_F(HistoryWindow, ListsNewestFirstShowsAVersionAndCopiesItBack) {
  const RecPos pos = threeSaves();
  const std::vector<HistoryRecord> before = entries(1234);
  ASSERT_EQ(before.size(), 3u);
  readIntoBuffer(pos);

  // F8 on the date; down to the oldest entry (the add), Enter; Right to see
  // the ends of long texts; copy the version with F10; save the form with
  // F10. (The list reads the key after Enter ahead, as its locator does:
  // Left, which changes nothing, goes first so that the window waits once
  // with its opening view.)
  push(backend,
       {key::F8, key::Down, key::Down, key::Enter, key::Left, key::Right, key::PgDn, key::PgDn, key::CtrlEnter, key::F10});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 0);

  // The list, newest first: time, user and the changed fields.
  const std::size_t list = waitWith("History of DOC 1234");
  const int first = rowWith(list, before[2].STAMP.trimmed());
  ASSERT_GT(first, 0) << rowText(list, 6);
  EXPECT_NE(rowText(list, first).find("Fixed, Solution, Explanation"), std::string::npos) << rowText(list, first);
  EXPECT_NE(rowText(list, first + 1).find("Priority"), std::string::npos) << rowText(list, first + 1);
  EXPECT_NE(rowText(list, first + 1).find(before[1].STAMP.trimmed()), std::string::npos);
  EXPECT_NE(rowText(list, first + 2).find(before[0].STAMP.trimmed()), std::string::npos);
  EXPECT_NE(rowText(list, first + 2).find(before[0].USER.trimmed()), std::string::npos);
  EXPECT_EQ(rowText(list, first + 3).find("20"), std::string::npos) << rowText(list, first + 3);

  // The version window on the add: the version's values beside the form's,
  // the differing fields marked; the explanations below.
  const std::size_t shown = waitWith("This version", list);
  const int priority = rowWith(shown, "Priority");
  ASSERT_GT(priority, 0);
  EXPECT_EQ(rowText(shown, priority).substr(15, 1), "*");
  EXPECT_EQ(rowText(shown, priority).substr(17, 2), " 3");
  EXPECT_EQ(rowText(shown, priority).substr(48, 2), " 5");
  EXPECT_EQ(waitAt(shown).grid.at(priority, 18).attr, 0x1E);
  const int customer = rowWith(shown, "Customer");
  ASSERT_GT(customer, 0);
  EXPECT_EQ(rowText(shown, customer).substr(15, 1), " ");
  EXPECT_EQ(rowText(shown, customer).substr(17, 5), "SMITH");
  EXPECT_EQ(rowText(shown, customer).substr(48, 5), "SMITH");
  const int explanation = rowWith(shown, "Explanation");
  ASSERT_GT(explanation, 0);
  EXPECT_EQ(rowText(shown, explanation).substr(15, 1), "*");
  EXPECT_EQ(rowText(shown, explanation).substr(17, 10), "First look");
  EXPECT_EQ(rowText(shown, explanation).substr(48, 13), "Fuser worn ou");
  EXPECT_GT(rowWith(shown, "ADDED " + before[0].STAMP.trimmed()), 0);
  EXPECT_GT(rowWith(shown, "F10 to Copy into the Form"), 0);
  const int solution = rowWith(shown, "Solution");
  ASSERT_GT(solution, 0);
  EXPECT_EQ(rowText(shown, solution).substr(17, 30), "Cleaned the rollers           ");
  EXPECT_EQ(rowText(shown, solution).substr(48, 30), "Replaced the fuser unit of the");
  // Right: the ends of the texts longer than their column.
  const std::size_t right = waitWith("ser unit of the printer in roo", shown);
  EXPECT_EQ(rowText(right, solution).substr(17, 30), "Cleaned the rollers           ");
  EXPECT_EQ(rowText(right, solution).substr(48, 30), "ser unit of the printer in roo");

  // PgDn: the explanations further on, as far as the last line shows.
  EXPECT_EQ(rowText(right, explanation + 1).substr(48, 30), "The old one had burnt paper   ");
  std::size_t paged = right;
  while (paged + 1 < backend.waits.size() &&
         rowText(paged, explanation).substr(48, 30) != "The old one had burnt paper   ")
    ++paged;
  EXPECT_EQ(rowText(paged, explanation).substr(48, 30), "The old one had burnt paper   ");
  EXPECT_EQ(rowText(paged, explanation + 2).substr(48, 30), "drum was scratched too.       ");
  EXPECT_EQ(rowText(paged + 1, explanation + 2).substr(48, 30), "drum was scratched too.       ");

  // The form got the version: its inputs show it and the save wrote it.
  EXPECT_EQ(formAt(backend.waits.size() - 1).text(kPriority.row, kPriority.col, 2), " 3");
  EXPECT_EQ(storedAt(pos), sample());
  EXPECT_EQ(other.memoText(), "First look");
  const std::vector<HistoryRecord> after = entries(1234);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].ACTION.trimmed(), "CHANGED");
  EXPECT_EQ(after[3].AFTER, sample());
  EXPECT_EQ(after[3].CHANGED.trimmed(), "Priority, Fixed, Solution, Explanation");
}

TEST_F(HistoryWindow, EscapeLeavesTheFormAsItWasAndLookingOnlyWhileDeleting) {
  const RecPos pos = threeSaves();
  readIntoBuffer(pos);
  // Change the priority in the form, look at a version and go back without
  // copying: the typed priority stays and is saved.
  push(backend, {key::Enter, '9', key::F8, key::Enter, key::Left, key::Esc, key::F2, key::F10});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  TrackRecord expected = storedAt(pos);
  EXPECT_EQ(expected.PRIORITY, 9);
  EXPECT_EQ(entries(1234).size(), 4u);
  // The version compared with the form's typed value.
  const std::size_t shown = waitWith("This version");
  const int priority = rowWith(shown, "Priority");
  ASSERT_GT(priority, 0);
  EXPECT_EQ(rowText(shown, priority).substr(48, 2), " 9");

  // Deleting: the history can be looked at, F10 copies nothing and the
  // form still asks to delete. The entries are only shown: Del, Ins and
  // Ctrl-C in the list beep.
  backend.waits.clear();
  readIntoBuffer(pos);
  const int beeps = backend.beeps();
  push(backend, {key::F8, key::Del, key::Ins, key::CtrlC, key::Enter, key::CtrlEnter, key::Esc, key::Esc, key::Esc});
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 3);
  EXPECT_EQ(rowWith(waitWith("This version"), "F10 to Copy into the Form"), 0);
  EXPECT_EQ(backend.beeps() - beeps, 4);
  EXPECT_EQ(entries(1234).size(), 4u);
  EXPECT_EQ(storedAt(pos), expected);
  EXPECT_EQ(storedCount(), 1);
}

TEST_F(HistoryWindow, NoHistoryIsToldOnLine25AndTheFormGoesOn) {
  // Line 25 as the program has drawn it when it looks for the next key.
  std::string line25;
  const auto lookAtLine25 = [&] {
    line25.clear();
    for (int c = 1; c <= kCols; ++c) line25 += static_cast<char>(screen().grid().at(kRows, c).ch);
  };

  // A new assignment: nothing saved yet. The key after the notice (Tab)
  // goes on to the form, and the notice is gone.
  screen().fill(kRows, 1, 1, kCols, '.', 0x1E);
  push(backend, {key::F8, backend.event(lookAtLine25), key::Tab, key::F2});
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 1);
  EXPECT_NE(line25.find("No history yet: the assignment has not been saved"), std::string::npos) << line25;
  ASSERT_FALSE(backend.waits.empty());
  EXPECT_TRUE(cursorOn(backend.waits.size() - 1, kPriority));
  EXPECT_EQ(waitAt(backend.waits.size() - 1).grid.at(kRows, 1), (Cell{'.', 0x1E}));

  // An assignment with no entries under its DOC number (one stored before
  // history was kept): the form opens on a DOC number nothing was saved
  // under.
  const RecPos pos = threeSaves();
  readIntoBuffer(pos);
  TRA.DOC_NUMBER = 4321;
  push(backend, {key::F8, backend.event(lookAtLine25), key::F2});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_NE(line25.find("No history is kept for this assignment"), std::string::npos) << line25;
  EXPECT_EQ(storedAt(pos).DOC_NUMBER, 1234);
}

}  // namespace
}  // namespace dw::test
