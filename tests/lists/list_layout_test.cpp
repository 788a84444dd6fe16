// The windows of the two assignment lists, cell for cell.
#include <string>
#include <utility>
#include <vector>

#include "platform/date.h"
#include "platform/keys.h"
#include "tests/lists/list_fixture.h"
#include "tracker/lists/assignment_lists.h"

namespace dw::test {
namespace {

constexpr std::uint8_t kWindow = 0x1F, kLocatorColours = 0x1B, kHeading = 0x0B, kShadow = 0x07;
constexpr std::uint8_t kBeneath = 0x42;

using Placed = std::vector<std::pair<int, std::string>>;  // window column, text

struct LayoutCase {
  const char* name;
  ListParams (*params)();
  int frameCols;  // the frame's width; the shadow is the column after it
  int titleCol;
  const char* title;
  int locateCol, locatorCol, locatorWidth, locatorPaintFrom, locatorPaintTo;
  Placed headings;
  int rowsWidth;
  Placed legend22, legend23;
  int legendPaintTo;
  // The record of 3 July 1994 (LAN 5, DOC 1234, priority 2, code 17) and the
  // one without date (DOC 7, the numbers 0), in list order.
  Placed firstRow, secondRow;
};

std::string placed(const Placed& items, int from, int width) {
  std::string line(static_cast<std::size_t>(width), ' ');
  for (const auto& [col, t] : items) line.replace(static_cast<std::size_t>(col - from), t.size(), t);
  return line;
}

const LayoutCase kCases[] = {
    {"SHO_DATE", openAssignmentsByDate, 49, 13, "Show Assignments By Date", 17, 25, 8, 2, 48,
     {{3, "Date"}, {13, "LAN  DOC   Priority  TR Code  Fixed"}}, 45,
     {{7, "Ins to Add"}, {28, "Enter to Change"}}, {{7, "Del to Delete"}, {28, "F2 to Exit"}}, 47,
     {{3, "  /  /  "}, {13, " 0"}, {18, "   7"}, {26, " 0"}, {36, "  0"}, {45, "NO "}},
     {{3, " 7/03/94"}, {13, " 5"}, {18, "1234"}, {26, " 2"}, {36, " 17"}, {45, "NO "}}},
    {"SHO_DOC", assignmentsByDoc, 51, 15, "Show Assignments By DOC#", 21, 29, 4, 20, 39,
     {{3, "DOC   Date"}, {19, "Priority  LAN   TR Code   Fixed"}}, 47,
     {{9, "Ins to Add"}, {30, "Enter to Change"}}, {{9, "Del to Delete"}, {30, "F2 to Exit"}}, 50,
     {{3, "   7"}, {9, "  /  /  "}, {21, " 0"}, {29, " 0"}, {37, "  0"}, {47, "NO "}},
     {{3, "1234"}, {9, " 7/03/94"}, {21, " 2"}, {29, " 5"}, {37, " 17"}, {47, "NO "}}},
};

class ListLayout : public ListTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ListLayout, TheWindowCellForCell) {
  const LayoutCase& c = GetParam();
  add(dayNumber(1994, 7, 3), 1234, "NO", 2, 5, 17);
  add(0, 7, "NO", 0, 0, 0);
  screen().fill(1, 1, 25, 80, '.', kBeneath);
  run(c.params(), {key::CtrlEsc});
  const Grid& g = at(0);
  const int w = c.frameCols;

  // Frame and divider, in the window's colours.
  EXPECT_EQ(text(g, 1, 1, w), "\xC9" + std::string(static_cast<std::size_t>(w - 2), '\xCD') + "\xBB");
  EXPECT_EQ(text(g, 5, 1, w), "\xC7" + std::string(static_cast<std::size_t>(w - 2), '\xC4') + "\xB6");
  EXPECT_EQ(text(g, 24, 1, w), "\xC8" + std::string(static_cast<std::size_t>(w - 2), '\xCD') + "\xBC");
  for (int r = 1; r <= 24; ++r) {
    EXPECT_EQ(attr(g, r, 1), kWindow) << r;
    EXPECT_EQ(attr(g, r, w), kWindow) << r;
    if (r == 1 || r == 5 || r == 24) continue;
    EXPECT_EQ(text(g, r, 1, 1), "\xBA") << r;
    EXPECT_EQ(text(g, r, w, 1), "\xBA") << r;
  }

  // Title; the locator row with its label and the empty locator.
  EXPECT_EQ(text(g, 2, c.titleCol, static_cast<int>(std::string(c.title).size())), c.title);
  EXPECT_EQ(attr(g, 2, c.titleCol), kWindow);
  EXPECT_EQ(text(g, 4, c.locateCol, 7), "Locate:");
  EXPECT_EQ(text(g, 4, c.locatorCol, c.locatorWidth), std::string(static_cast<std::size_t>(c.locatorWidth), ' '));
  for (int col = 2; col < w; ++col)
    EXPECT_EQ(attr(g, 4, col), col >= c.locatorPaintFrom && col <= c.locatorPaintTo ? kLocatorColours : kWindow)
        << col;

  // Column headings over the rows' width.
  EXPECT_EQ(text(g, 6, 3, c.rowsWidth), placed(c.headings, 3, c.rowsWidth));
  for (int col = 2; col < w; ++col)
    EXPECT_EQ(attr(g, 6, col), col >= 3 && col < 3 + c.rowsWidth ? kHeading : kWindow) << col;

  // The rows: values at their columns with their pictures, the bar on row 1.
  EXPECT_EQ(text(g, 7, 3, c.rowsWidth), placed(c.firstRow, 3, c.rowsWidth));
  EXPECT_EQ(text(g, 8, 3, c.rowsWidth), placed(c.secondRow, 3, c.rowsWidth));
  for (int r = 7; r <= 21; ++r) {
    if (r > 8) {
      EXPECT_EQ(text(g, r, 3, c.rowsWidth), std::string(static_cast<std::size_t>(c.rowsWidth), ' '));
    }
    for (int col = 2; col < w; ++col) {
      const bool inRows = col >= 3 && col < 3 + c.rowsWidth;
      EXPECT_EQ(attr(g, r, col), inRows && r != 7 ? kRows : kWindow) << r << "," << col;
    }
  }

  // Legend.
  EXPECT_EQ(text(g, 22, 3, c.legendPaintTo - 2), placed(c.legend22, 3, c.legendPaintTo - 2));
  EXPECT_EQ(text(g, 23, 3, c.legendPaintTo - 2), placed(c.legend23, 3, c.legendPaintTo - 2));
  for (int r : {22, 23})
    for (int col = 2; col < w; ++col)
      EXPECT_EQ(attr(g, r, col), col >= 3 && col <= c.legendPaintTo ? kLocatorColours : kWindow) << r << "," << col;

  // The shadow darkens what lies beneath; three cells keep it as it was.
  for (int r = 2; r <= 25; ++r) {
    EXPECT_EQ(text(g, r, w + 1, 1), ".") << r;
    EXPECT_EQ(attr(g, r, w + 1), kShadow) << r;
  }
  for (int col = 3; col <= w + 1; ++col) EXPECT_EQ(attr(g, 25, col), kShadow) << col;
  for (auto [r, col] : {std::pair{1, w + 1}, std::pair{25, 1}, std::pair{25, 2}, std::pair{1, w + 2}}) {
    EXPECT_EQ(text(g, r, col, 1), ".") << r << "," << col;
    EXPECT_EQ(attr(g, r, col), kBeneath) << r << "," << col;
  }

  // The text cursor waits at the start of the locator.
  EXPECT_TRUE(backend.cursorAtWait[0].visible);
  EXPECT_EQ(backend.cursorAtWait[0].row, 4);
  EXPECT_EQ(backend.cursorAtWait[0].col, c.locatorCol);

  // Closing puts back what was beneath.
  EXPECT_EQ(text(screen().grid(), 2, 13, 5), ".....");
  EXPECT_EQ(attr(screen().grid(), 25, 30), kBeneath);
}

INSTANTIATE_TEST_SUITE_P(AssignmentLists, ListLayout, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dw::test
