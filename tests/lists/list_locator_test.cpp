// The locator: typing moves the list to the first record at or after the
// typed value; a burst of typed keys costs one search.
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/date.h"
#include "platform/keys.h"
#include "tests/lists/list_fixture.h"
#include "tracker/lists/assignment_lists.h"

namespace dw::test {
namespace {

class ListLocator : public ListTest {
 protected:
  // The year is 1990: two-digit years are 1910..2009.
  void SetUp() override {
    ListTest::SetUp();
    setClockSource([] { return DateTime{1990, 6, 1, 12, 0, 0, 0}; });
  }
  void TearDown() override {
    setClockSource({});
    ListTest::TearDown();
  }
  // DOC 1..40, one a day from 15 November 1990 (DOC 17 is 1 December), and
  // a fixed one on 1 December with a lower DOC number.
  void november() {
    addDays(40, dayNumber(1990, 11, 15));
    add(dayNumber(1990, 12, 1), 0, "YES");
  }
  std::string locator(const Grid& g) const { return text(g, 4, 25, 8); }
  std::int64_t workOf(std::initializer_list<int> keys) {
    backend.atKeyWait.clear();
    const std::int64_t before = TRACK_FILE.engine().workSteps();
    run(openAssignmentsByDate(), keys);
    return TRACK_FILE.engine().workSteps() - before;
  }
};

TEST_F(ListLocator, TypingADateMovesToItsFirstOpenAssignment) {
  november();
  run(openAssignmentsByDate(), {'1', '2', '/', '0', '1', '/', '9', '0', '5', key::CtrlEsc});
  // "1" is January of the first year of the window: the first record.
  EXPECT_EQ(docs(at(1)), range(1, 15));
  EXPECT_EQ(barRow(at(1)), 1);
  EXPECT_EQ(locator(at(1)), "1       ");
  // From "12/01/9" on: the first open assignment of 1 December 1990. The
  // three records stepped back over count the fixed one of that day too, so
  // two open ones show above it.
  for (int wait : {7, 8, 9}) {
    EXPECT_EQ(docs(at(wait)), range(15, 29)) << wait;
    EXPECT_EQ(barRow(at(wait)), 3) << wait;
  }
  EXPECT_EQ(text(at(8), 9, 3, 8), "12/01/90");
  EXPECT_EQ(locator(at(8)), "12/01/90");
  EXPECT_EQ(backend.cursorAtWait[8].col, 33);  // after the typed characters
  // The ninth character is ignored; the search is repeated for the same text.
  EXPECT_EQ(locator(at(9)), "12/01/90");
  EXPECT_EQ(backend.cursorAtWait[9].col, 33);
}

// Typed one character at a time, a date moves the bar forward only and never
// past the assignment it names, whatever this year is.
TEST_F(ListLocator, APartlyTypedDateNeverPassesTheDateItIsHeadingFor) {
  add(dayNumber(1990, 1, 1), 1);
  add(dayNumber(1993, 6, 1), 2);
  add(dayNumber(1993, 7, 1), 3);
  add(dayNumber(1999, 1, 1), 4);
  for (int year : {1990, 1995, 2026}) {
    setClockSource([year] { return DateTime{year, 6, 1, 12, 0, 0, 0}; });
    backend.atKeyWait.clear();
    run(openAssignmentsByDate(), {'0', '6', '/', '1', '5', '/', '9', '3', key::CtrlEsc});
    int before = 1;
    for (int wait = 1; wait <= 8; ++wait) {
      const int bar = barRow(at(wait));
      EXPECT_GE(bar, before) << year << " after " << locator(at(wait));
      EXPECT_LE(bar, 3) << year << " after " << locator(at(wait));
      before = bar;
    }
    EXPECT_EQ(barRow(at(8)), 3) << year;  // 7/01/93, the first on or after 6/15/93
  }
}

TEST_F(ListLocator, BackspaceShortensTheTextAndAtEmptyGoesToTheFirstRecord) {
  november();
  run(openAssignmentsByDate(), {key::CtrlPgDn, '1', '2', '/', '0', '5', '/', '9', '0', key::Backspace,
                                key::Backspace, key::Backspace, key::Backspace, key::Backspace, key::Backspace,
                                key::Backspace, key::Backspace, key::CtrlPgDn, key::Backspace, key::CtrlEsc});
  EXPECT_EQ(docs(at(9)), range(18, 32));  // 12/05/90: DOC 21
  EXPECT_EQ(barRow(at(9)), 4);
  EXPECT_EQ(locator(at(10)), "12/05/9 ");
  EXPECT_EQ(barRow(at(10)), 4);
  EXPECT_EQ(locator(at(13)), "12/0    ");
  EXPECT_EQ(docs(at(13)), range(1, 15));  // 1 December 1910: the start
  EXPECT_EQ(barRow(at(13)), 1);
  EXPECT_EQ(locator(at(17)), "        ");
  EXPECT_EQ(docs(at(17)), range(1, 15));
  EXPECT_EQ(barRow(at(17)), 1);
  // Backspace on an empty locator also goes to the first record.
  EXPECT_EQ(docs(at(18)), range(26, 40));
  EXPECT_EQ(docs(at(19)), range(1, 15));
  EXPECT_EQ(barRow(at(19)), 1);
}

TEST_F(ListLocator, AValueBeyondTheLastKeyShowsTheLastPage) {
  november();
  run(openAssignmentsByDate(), {'1', '2', '/', '3', '1', '/', '9', '9', key::CtrlEsc});
  EXPECT_EQ(docs(at(8)), range(26, 40));
  EXPECT_EQ(barRow(at(8)), 15);
}

TEST_F(ListLocator, AnyOtherKeyEmptiesTheLocatorAndStillActs) {
  november();
  run(openAssignmentsByDate(), {'1', '2', '/', '0', '1', '/', '9', key::PgDn, '3', key::CtrlEsc});
  EXPECT_EQ(locator(at(7)), "12/01/9 ");
  EXPECT_EQ(locator(at(8)), "        ");
  EXPECT_EQ(docs(at(7)), range(15, 29));  // 1 December 1990
  EXPECT_EQ(docs(at(8)), range(26, 40));  // PgDn from there reaches the end
  // The next character starts a new text.
  EXPECT_EQ(locator(at(9)), "3       ");
}

TEST_F(ListLocator, TabEmptiesTheLocatorAndShiftTabStartsItAfresh) {
  november();
  run(openAssignmentsByDate(), {'1', '2', key::ShiftTab, '3', key::Tab, key::CtrlEsc});
  EXPECT_EQ(locator(at(2)), "12      ");
  // Back through the second anchor: the text stays until the next key replaces it.
  EXPECT_EQ(locator(at(3)), "12      ");
  EXPECT_EQ(backend.cursorAtWait[3].col, 25);
  EXPECT_EQ(locator(at(4)), "3       ");
  EXPECT_EQ(locator(at(5)), "        ");
  EXPECT_EQ(docs(at(5)), range(1, 15));
}

// Keys typed faster than the list searches: only the last text is searched.
TEST_F(ListLocator, ABurstOfTypedKeysCostsOneSearch) {
  november();
  backend.typeahead = true;
  const std::int64_t opening = workOf({key::CtrlEsc});
  const std::int64_t one = workOf({'9', key::CtrlEsc}) - opening;
  const std::int64_t burst =
      workOf({'1', '2', '/', '0', '1', '/', '9', '0', ListBackend::kPause, key::CtrlEsc}) - opening;
  ASSERT_EQ(backend.atKeyWait.size(), 2u);  // the burst was read without waiting
  EXPECT_EQ(docs(at(1)), range(15, 29));
  EXPECT_EQ(barRow(at(1)), 3);
  EXPECT_EQ(text(at(1), 4, 25, 8), "12/01/90");
  backend.typeahead = false;
  const std::int64_t slow = workOf({'1', '2', '/', '0', '1', '/', '9', '0', key::CtrlEsc}) - opening;
  EXPECT_GT(one, 0);
  EXPECT_LT(burst, 2 * one) << "one search " << one << ", burst " << burst;
  EXPECT_GT(slow, 6 * one) << "one search " << one << ", eight searches " << slow;
}

TEST_F(ListLocator, TheDocLocatorTakesUpToFourDigits) {
  addDays(40, kDay0);
  add(kDay0 - 5, 12, "YES");  // DOC 12 twice: the earlier date first
  run(assignmentsByDoc(), {'1', '2', '3', '4', '5', key::Backspace, key::Backspace, key::Backspace, key::CtrlEsc});
  auto docList = [](const Grid& g) { return docs(g, 3); };
  EXPECT_EQ(docList(at(1)), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 13, 14}));
  EXPECT_EQ(barRow(at(1)), 1);
  EXPECT_EQ(text(at(2), 4, 29, 4), "12  ");
  EXPECT_EQ(docList(at(2)), (std::vector<int>{9, 10, 11, 12, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}));
  EXPECT_EQ(barRow(at(2)), 4);
  EXPECT_EQ(text(at(2), 10, 9, 8), "12/27/89");
  // 1234 is beyond the last DOC number; the fifth character is ignored.
  EXPECT_EQ(text(at(5), 4, 29, 4), "1234");
  EXPECT_EQ(docList(at(5)), range(26, 40));
  EXPECT_EQ(barRow(at(5)), 15);
  EXPECT_EQ(text(at(7), 4, 29, 4), "12  ");
  EXPECT_EQ(barRow(at(7)), 4);
}

}  // namespace
}  // namespace dw::test
