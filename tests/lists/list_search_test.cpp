// Ctrl-S in the assignment lists: the "Search for:" prompt, the matches in
// the browse list (newest first, paging, the form on Enter, refining), and
// F2 back to the list the search came from, on the record it showed.
#include <algorithm>
#include <string>
#include <vector>

#include "common/globals.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "records/record_buffers.h"
#include "tests/lists/list_fixture.h"
#include "tracker/lists/assignment_lists.h"
#include "tracker/search/search_assignments.h"

namespace dw::test {
namespace {

class ListSearch : public ListTest {
 protected:
  // Assignments 1..n a day apart; those whose DOC number is in `printers`
  // are about a printer, the others about the network.
  void addDesk(int n, const std::vector<int>& printers) {
    for (int doc = 1; doc <= n; ++doc) {
      TRACK_FILE.clearBuffer();
      TRA.DATE = kDay0 + doc;
      TRA.DOC_NUMBER = doc;
      TRA.FIXED = "NO";
      TRA.CLIENT_LN = doc % 2 ? "SMITH" : "JONES";
      const bool printer = std::find(printers.begin(), printers.end(), doc) != printers.end();
      TRA.PROBLEM = printer ? (doc % 3 ? "Printer jams" : "Laser printer offline") : "Network down";
      ASSERT_TRUE(TRACK_FILE.add()) << errorText();
    }
    TRACK_FILE.clearBuffer();
    TRACK_FILE.resetPosition();
  }
  // The list by date with the search on Ctrl-S, its matches changed through
  // the test form.
  void runWithSearch(std::initializer_list<int> keys) {
    ListParams p = openAssignmentsByDate();
    p.keys.push_back({kSearchKey, [this] {
                        searchAssignments([this] {
                          FormCall c;
                          c.action = ACTION;
                          c.record = TRA;
                          c.position = TRACK_FILE.position();
                          calls.push_back(c);
                          if (formBody) formBody();
                        });
                        return false;
                      }});
    run(p, keys);
  }
  // The screen at the n-th wait for a key counted from the last (1).
  const Grid& fromEnd(std::size_t n) const { return backend.atKeyWait.at(backend.atKeyWait.size() - n); }
  static std::vector<int> typed(const std::string& s) {
    std::vector<int> keys;
    for (unsigned char c : s) keys.push_back(c);
    return keys;
  }
};

// The matches window stands at screen column 6: its rows start at row 7,
// its DOC numbers at column 18, its count on row 4.
constexpr int kMatchDocCol = 18;
constexpr int kMatchRows = 14;

std::vector<int> matchDocs(const Grid& g) {
  std::vector<int> out = docs(g, kMatchDocCol);
  out.resize(kMatchRows);
  return out;
}
std::vector<int> listOf(std::initializer_list<int> d) {
  std::vector<int> out(d);
  out.resize(kMatchRows, 0);
  return out;
}
// The row of the matches' bar (0: none).
int matchBar(const Grid& g) {
  for (int r = 1; r <= kMatchRows; ++r)
    if (ListTest::attr(g, 6 + r, 8) == 0x1F) return r;
  return 0;
}

TEST_F(ListSearch, MatchesNewestFirstPageOpenTheFormAndF2ReturnsToTheRecordShown) {
  addDesk(20, {1, 2, 3, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  for (int k : {key::Down, key::Down, kSearchKey}) backend.push({k});
  for (int k : typed("PRINT")) backend.push({k});
  backend.push({key::Enter, key::PgDn, key::Enter, key::CtrlEsc});
  runWithSearch({key::CtrlEsc});

  const std::size_t waits = backend.atKeyWait.size();
  ASSERT_GE(waits, 5u);
  const Grid& prompt = at(3);
  EXPECT_EQ(text(prompt, 11, 9, 11), "Search for:");
  const Grid& first = at(static_cast<int>(waits) - 4);
  EXPECT_EQ(text(first, 2, 8, 28), "Assignments Holding: PRINT  ");
  EXPECT_EQ(text(first, 4, 52, 20), "16 assignments match");
  EXPECT_EQ(matchDocs(first), listOf({19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 5, 3}));
  EXPECT_EQ(text(first, 7, 8, 48), " 1/20/90    19  SMITH            Printer jams   ");
  EXPECT_EQ(matchBar(first), 1);
  const Grid& second = at(static_cast<int>(waits) - 3);
  EXPECT_EQ(matchDocs(second), listOf({17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 5, 3, 2, 1}));

  // Enter changes the highlighted match through the form.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 2);
  const int bar = matchBar(second);
  ASSERT_GT(bar, 0);
  EXPECT_EQ(calls[0].record.DOC_NUMBER, matchDocs(second)[static_cast<std::size_t>(bar - 1)]);

  // F2 closed the matches: the list by date again, the bar where it was.
  EXPECT_EQ(docs(at(-1)), range(1, 15));
  EXPECT_EQ(barRow(at(-1)), 3);
}

bool screenHolds(const Grid& g, const std::string& t) {
  for (int r = 1; r <= 25; ++r)
    if (ListTest::text(g, r, 1, 80).find(t) != std::string::npos) return true;
  return false;
}

TEST_F(ListSearch, NoMatchKeepsThePromptAndCtrlSRefinesTheMatches) {
  addDesk(20, {1, 2, 3, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  backend.push({kSearchKey});
  for (int k : typed("zebra")) backend.push({k});
  backend.push({key::Enter});
  for (int k : typed("laser")) backend.push({k});  // over the words, from their start
  backend.push({key::Enter, kSearchKey, key::Esc, kSearchKey, key::End});
  for (int k : typed(" line SMITH")) backend.push({k});
  backend.push({key::Enter, key::CtrlEsc});
  runWithSearch({key::CtrlEsc});

  const auto& waits = backend.atKeyWait;
  ASSERT_GE(waits.size(), 20u);
  EXPECT_TRUE(screenHolds(at(7), "No assignment holds those words"));
  EXPECT_TRUE(screenHolds(at(7), "Search for: zebra "));
  const Grid& laser = at(13);
  EXPECT_EQ(text(laser, 4, 52, 20), " 5 assignments match");
  EXPECT_EQ(matchDocs(laser), listOf({18, 15, 12, 9, 3}));
  // Esc gives up refining: the same matches.
  EXPECT_TRUE(screenHolds(at(14), "Search for: laser "));
  EXPECT_EQ(matchDocs(at(15)), listOf({18, 15, 12, 9, 3}));
  EXPECT_FALSE(screenHolds(at(15), "Search for:"));
  // The refined words, all of them in any field.
  const Grid& refined = fromEnd(2);
  EXPECT_TRUE(screenHolds(refined, "Assignments Holding: laser line SMITH "));
  EXPECT_EQ(text(refined, 4, 52, 20), " 3 assignments match");
  EXPECT_EQ(matchDocs(refined), listOf({15, 9, 3}));
  EXPECT_EQ(docs(at(-1)), range(1, 15));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ListSearch, TheListByDocSearchesTooAndASavedChangeStaysInTheMatches) {
  addDesk(5, {2, 4});
  formBody = [] {
    TRA.PROBLEM = "Printer fixed";
    ASSERT_TRUE(TRACK_FILE.put()) << errorText();
    ACTION = 0;
  };
  ListParams p = assignmentsByDoc();
  p.keys.push_back({kSearchKey, [this] {
                      searchAssignments(formBody);
                      return false;
                    }});
  backend.push({kSearchKey});
  for (int k : typed("printer")) backend.push({k});
  backend.push({key::Enter, key::Down, key::Enter, key::CtrlEsc});
  run(p, {key::CtrlEsc});
  EXPECT_EQ(matchDocs(fromEnd(3)), listOf({4, 2}));
  EXPECT_TRUE(screenHolds(fromEnd(2), " 2  JONES            Printer fixed "));
  EXPECT_EQ(matchBar(fromEnd(2)), 2);
  ASSERT_EQ(calls.size(), 0u);  // the form here is formBody alone
  EXPECT_EQ(docs(at(-1), 3), range(1, 5));
}

}  // namespace
}  // namespace dw::test
