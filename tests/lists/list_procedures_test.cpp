// SHO_DATE and SHO_DOC as the menus call them: with the assignment form.
#include <string>

#include "common/globals.h"
#include "platform/keys.h"
#include "records/record_buffers.h"
#include "tests/lists/list_fixture.h"
#include "tracker/procedures.h"

namespace dw::test {
namespace {

bool onScreen(const Grid& g, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (ListTest::text(g, r, 1, 80).find(text) != std::string::npos) return true;
  return false;
}

class ListProcedures : public ListTest {};

TEST_F(ListProcedures, EnterOpensTheAssignmentFormOnTheHighlightedRecord) {
  addDays(20);
  backend.push({key::Down, key::Enter, key::Esc, key::CtrlEsc});
  SHO_DATE();
  EXPECT_EQ(backend.pending(), 0u);
  ASSERT_EQ(backend.atKeyWait.size(), 4u);
  EXPECT_TRUE(onScreen(at(2), "Record will be Changed"));
  EXPECT_TRUE(onScreen(at(2), " 1/02/90"));  // DOC 2's date in the form
  // Left without a change: the list as it was.
  EXPECT_FALSE(onScreen(at(3), "Record will be Changed"));
  EXPECT_EQ(docs(at(3)), range(1, 15));
  EXPECT_EQ(barRow(at(3)), 2);
  EXPECT_EQ(ACTION, 0);
}

TEST_F(ListProcedures, InsOpensTheAssignmentFormForANewRecord) {
  addDays(20);
  backend.push({key::Ins, key::Esc, key::CtrlEsc});
  SHO_DOC();
  EXPECT_EQ(backend.pending(), 0u);
  ASSERT_EQ(backend.atKeyWait.size(), 3u);
  EXPECT_TRUE(onScreen(at(1), "Record will be Added"));
  EXPECT_EQ(docs(at(2), 3), range(1, 15));
  EXPECT_EQ(TRACK_FILE.count(), 20);
}

}  // namespace
}  // namespace dw::test
