// Moving through a list: the bar, one-row scrolling, pages, both ends, the
// filter of the open assignments.
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/keys.h"
#include "records/record_buffers.h"
#include "tests/lists/list_fixture.h"
#include "tracker/lists/assignment_lists.h"

namespace dw::test {
namespace {

class ListPaging : public ListTest {
 protected:
  // 40 open assignments (DOC 1..40, in date order), each followed by a fixed
  // one (DOC 1001..1040) that the list never shows.
  void fortyOpen() {
    ASSERT_TRUE(TRACK_FILE.engine().beginBatch());
    for (int i = 0; i < 40; ++i) {
      add(kDay0 + 2 * i, i + 1, "NO");
      add(kDay0 + 2 * i + 1, 1001 + i, "YES");
    }
    ASSERT_TRUE(TRACK_FILE.engine().commitBatch());
  }
  // The engine's work at each wait for a key.
  void countWork() {
    backend.onWait = [this](std::size_t) { work.push_back(TRACK_FILE.engine().workSteps()); };
  }
  std::int64_t workOfKey(std::size_t k) const { return work.at(k + 1) - work.at(k); }
  std::vector<std::int64_t> work;
};

TEST_F(ListPaging, DownAndUpScrollOneRowAtTheEdgesOfThePage) {
  fortyOpen();
  countWork();
  run(openAssignmentsByDate(),
      {key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
       key::Down, key::Down, key::Down, key::Down,  // bar to row 15
       key::Down,                                   // one record scrolls in
       key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up, key::Up,
       key::Up, key::Up,  // bar to row 1
       key::Up,           // one record scrolls in at the top
       key::Up,           // the start of the file: nothing happens
       key::CtrlEsc});
  EXPECT_EQ(docs(at(0)), range(1, 15));
  EXPECT_EQ(barRow(at(0)), 1);
  EXPECT_EQ(barRow(at(14)), 15);
  EXPECT_EQ(docs(at(15)), range(2, 16));
  EXPECT_EQ(barRow(at(15)), 15);
  EXPECT_EQ(docs(at(29)), range(2, 16));
  EXPECT_EQ(barRow(at(29)), 1);
  EXPECT_EQ(docs(at(30)), range(1, 15));
  EXPECT_EQ(barRow(at(30)), 1);
  EXPECT_EQ(docs(at(31)), range(1, 15));
  EXPECT_EQ(barRow(at(31)), 1);
  // Moving the bar inside the page reads nothing; a scroll reads one record,
  // far less than a page.
  EXPECT_EQ(workOfKey(3), 0);
  EXPECT_GT(workOfKey(14), 0);
  EXPECT_LT(workOfKey(14) * 5, work.at(0));
}

TEST_F(ListPaging, PagesForwardAndBackToBothEnds) {
  fortyOpen();
  run(openAssignmentsByDate(), {key::Down, key::Down, key::PgDn, key::PgDn, key::PgDn, key::Down, key::PgUp, key::Up,
                                key::PgUp, key::CtrlPgDn, key::CtrlPgUp, key::CtrlEsc});
  EXPECT_EQ(docs(at(2)), range(1, 15));
  EXPECT_EQ(barRow(at(2)), 3);
  EXPECT_EQ(docs(at(3)), range(16, 30));  // a whole page: the bar stays
  EXPECT_EQ(barRow(at(3)), 3);
  EXPECT_EQ(docs(at(4)), range(26, 40));  // near the end: the last records, bar on the last row
  EXPECT_EQ(barRow(at(4)), 15);
  EXPECT_EQ(docs(at(5)), range(26, 40));  // at the end
  EXPECT_EQ(barRow(at(5)), 15);
  EXPECT_EQ(docs(at(6)), range(26, 40));  // Down on the last row of the last page
  EXPECT_EQ(barRow(at(6)), 15);
  EXPECT_EQ(docs(at(7)), range(11, 25));
  EXPECT_EQ(barRow(at(7)), 15);
  EXPECT_EQ(barRow(at(8)), 14);
  EXPECT_EQ(docs(at(9)), range(1, 15));  // near the start: the first records, bar on row 1
  EXPECT_EQ(barRow(at(9)), 1);
  EXPECT_EQ(docs(at(10)), range(26, 40));
  EXPECT_EQ(barRow(at(10)), 15);
  EXPECT_EQ(docs(at(11)), range(1, 15));
  EXPECT_EQ(barRow(at(11)), 1);
}

TEST_F(ListPaging, AShortPageKeepsTheBarOnItsRows) {
  addDays(5);
  add(kDay0 + 10, 99, "YES");
  run(openAssignmentsByDate(),
      {key::End, key::Down, key::PgDn, key::Home, key::PgUp, key::CtrlPgDn, key::CtrlPgUp, key::CtrlEsc});
  EXPECT_EQ(docs(at(0)), range(1, 5));
  EXPECT_EQ(barRow(at(1)), 5);
  // Down past the last record: no further record, the bar comes back to row 1.
  EXPECT_EQ(docs(at(2)), range(1, 5));
  EXPECT_EQ(barRow(at(2)), 1);
  EXPECT_EQ(docs(at(3)), range(1, 5));  // PgDn: the end at once
  EXPECT_EQ(barRow(at(3)), 5);
  EXPECT_EQ(docs(at(5)), range(1, 5));  // PgUp: the start at once
  EXPECT_EQ(barRow(at(5)), 1);
  EXPECT_EQ(docs(at(6)), range(1, 5));
  EXPECT_EQ(barRow(at(6)), 5);
  EXPECT_EQ(barRow(at(7)), 1);
}

TEST_F(ListPaging, DownAfterAShortPageFindsARecordAnotherStationAdded) {
  addDays(5);
  OtherStation other;
  backend.onWait = [&](std::size_t wait) {
    if (wait == 1) {
      TrackRecord r;
      r.DATE = kDay0 + 30;
      r.DOC_NUMBER = 6;
      r.FIXED = "NO";
      ASSERT_TRUE(other.add(r));
    }
  };
  run(openAssignmentsByDate(), {key::End, key::Down, key::CtrlEsc});
  EXPECT_EQ(docs(at(2)), range(1, 6));
  EXPECT_EQ(barRow(at(2)), 6);
}

TEST_F(ListPaging, OnlyOpenAssignmentsInDateThenDocOrder) {
  add(kDay0 + 1, 5, "NO");
  add(kDay0, 9, "NO");
  add(kDay0, 3, "YES");
  add(kDay0, 4, "");
  add(kDay0, 6, "no");
  add(kDay0, 7, "NO ");
  add(0, 8, "NO");  // no date: before every dated record
  add(kDay0, 2, "NO");
  run(openAssignmentsByDate(), {key::CtrlEsc});
  EXPECT_EQ(docs(at(0)), (std::vector<int>{8, 2, 7, 9, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ListPaging, TheDocListShowsEveryAssignmentByDocThenDate) {
  add(kDay0 + 1, 12, "YES");
  add(kDay0, 12, "NO");
  add(kDay0, 3, "");
  add(kDay0 + 5, 12, "NO");
  run(assignmentsByDoc(), {key::CtrlEsc});
  const Grid& g = at(0);
  EXPECT_EQ(text(g, 7, 3, 4), "   3");
  EXPECT_EQ(text(g, 7, 9, 8), " 1/01/90");
  EXPECT_EQ(text(g, 7, 21, 2), " 1");
  EXPECT_EQ(text(g, 7, 37, 3), "  0");
  EXPECT_EQ(text(g, 7, 47, 3), "   ");
  EXPECT_EQ(text(g, 8, 3, 14), "  12   1/01/90");
  EXPECT_EQ(text(g, 8, 47, 3), "NO ");
  EXPECT_EQ(text(g, 9, 3, 14), "  12   1/02/90");
  EXPECT_EQ(text(g, 9, 47, 3), "YES");
  EXPECT_EQ(text(g, 10, 3, 14), "  12   1/06/90");
  EXPECT_EQ(text(g, 11, 3, 47), std::string(47, ' '));
}

// The filter is part of the reads: paging through the open assignments costs
// about the same among a thousand fixed ones as among ten.
TEST_F(ListPaging, RecordsThatFailTheFilterAreNotReadOneByOne) {
  auto pagingWork = [this] {
    backend.atKeyWait.clear();
    const std::int64_t before = TRACK_FILE.engine().workSteps();
    run(openAssignmentsByDate(), {key::PgDn, key::CtrlPgDn, key::PgUp, key::CtrlEsc});
    EXPECT_EQ(docs(at(0)), range(1, 2));
    EXPECT_EQ(docs(at(3)), range(1, 2));
    return TRACK_FILE.engine().workSteps() - before;
  };
  add(kDay0 + 5, 1, "NO");
  add(kDay0 + 3000, 2, "NO");
  for (int i = 0; i < 10; ++i) add(kDay0 + i, 100 + i, "YES");
  const std::int64_t few = pagingWork();
  ASSERT_TRUE(TRACK_FILE.engine().beginBatch());
  for (int i = 0; i < 1000; ++i) add(kDay0 + 3 * i, 200 + i, "YES");
  ASSERT_TRUE(TRACK_FILE.engine().commitBatch());
  const std::int64_t many = pagingWork();
  EXPECT_LT(many, few * 2) << few << " steps among 10 fixed, " << many << " among 1010";
}

}  // namespace
}  // namespace dw::test
