// The welcome screen, the main menu, the assignments sub-menu, the maker's
// notice and the report program's menu on the headless screen: their cells
// and the keys of the menu loop.
#include <gtest/gtest.h>

#include <string>

#include "common/extrakeys.h"
#include "common/globals.h"
#include "platform/keys.h"
#include "reports/procedures.h"
#include "tests/common/common_fixture.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

std::string rowText(const Grid& g, int row, int col, int width) {
  std::string s;
  for (int c = col; c < col + width; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

bool hasText(const Grid& g, std::string_view text) {
  for (int r = 1; r <= kRows; ++r)
    if (rowText(g, r, 1, kCols).find(text) != std::string::npos) return true;
  return false;
}

class Menus : public test::ScreenTest {
 protected:
  void SetUp() override {
    test::ScreenTest::SetUp();
    EXTRAKEYS_(key::F10, key::F2, key::KeypadStar);
  }
  // The screen the user saw when asked for key number n (from 0).
  const Grid& atKey(std::size_t n) {
    EXPECT_LT(n, backend.atKeyWait.size());
    return backend.atKeyWait.at(std::min(n, backend.atKeyWait.size() - 1));
  }
};

TEST_F(Menus, WelcomeScreenCells) {
  backend.pushKey(key::Esc);
  FST_SCRN();
  const Grid& g = atKey(0);
  // 16 x 65 placed by the rule from the start position: rows 2-17, columns 1-65.
  EXPECT_EQ(g.at(2, 1), (Cell{0xC9, 0x1F}));
  EXPECT_EQ(g.at(17, 65), (Cell{0xBC, 0x1F}));
  EXPECT_EQ(g.at(4, 1).ch, 0xC7);   // single separator at window row 3
  EXPECT_EQ(g.at(15, 1).ch, 0xCC);  // double separator at window row 14
  EXPECT_EQ(rowText(g, 3, 2, 63), std::string(63, ' '));  // window row 2 stays empty
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rowText(g, 5 + i, 3 + 2 * i, 7), "Welcome") << i;
    EXPECT_EQ(g.at(5 + i, 3 + 2 * i).attr, 0x0B);
  }
  // The product name alone in its box.
  EXPECT_EQ(rowText(g, 7, 32, 22), "       Deskwatch      ");
  EXPECT_EQ(rowText(g, 8, 32, 22), std::string(22, ' '));
  EXPECT_EQ(rowText(g, 14, 2, 63).find("F1 shows help."), std::string::npos);
  // The notice block's lines stay inside the frame.
  for (int row = 12; row <= 14; ++row) EXPECT_EQ(g.at(row, 65), (Cell{0xBA, 0x1F})) << row;
  EXPECT_EQ(g.at(9, 31).ch, 0xC8);  // the inner double frame's bottom at window row 8
  EXPECT_EQ(g.at(12, 2).attr, 0x3F);  // the notice block
  EXPECT_EQ(rowText(g, 16, 15, 36), "Press Enter to Continue, Esc to Quit");
  // The highlight on "Enter" has the window's own colours.
  EXPECT_EQ(g.at(16, 21).attr, 0x0E);
  EXPECT_EQ(g.at(16, 40).attr, 0x0E);
  EXPECT_FALSE(backend.cursor().visible);
  // Leaving the welcome screen puts back what was beneath.
  EXPECT_EQ(screen().grid().at(2, 1), (Cell{' ', 0x07}));
}

TEST_F(Menus, WelcomeScreenKeysLeadToTheMainMenuAndBack) {
  // Enter: main menu; Quit to DOS: welcome again; Enter; Esc: welcome; Esc: end.
  backend.pushKeys({key::Enter, key::Up, key::Enter, key::Enter, key::Esc, key::Esc});
  FST_SCRN();
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_TRUE(hasText(atKey(1), "Assignment Tracker"));
  EXPECT_TRUE(hasText(atKey(3), "Press Enter to Continue"));
  EXPECT_FALSE(hasText(atKey(3), "Assignment Tracker"));
  EXPECT_TRUE(hasText(atKey(4), "Assignment Tracker"));
  EXPECT_FALSE(hasText(atKey(5), "Assignment Tracker"));
}

TEST_F(Menus, CtrlEscAndItsAliasLeaveAtOnce) {
  for (int leave : {key::CtrlEsc, key::F2}) {
    backend.atKeyWait.clear();
    backend.pushKeys({key::Enter, leave, leave});
    FST_SCRN();
    EXPECT_EQ(backend.pendingKeys(), 0u);
    EXPECT_EQ(backend.atKeyWait.size(), 3u);
  }
}

TEST_F(Menus, MainMenuCells) {
  backend.pushKey(key::Esc);
  MN_MENU();
  const Grid& g = atKey(0);
  EXPECT_EQ(g.at(1, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(g.at(25, 80), (Cell{' ', 0x70}));
  EXPECT_EQ(g.at(7, 27), (Cell{0xC9, 0x0B}));
  EXPECT_EQ(g.at(9, 27).ch, 0xC7);
  EXPECT_EQ(rowText(g, 8, 30, 18), "Assignment Tracker");
  struct Item { int row, col; const char* text; };
  const Item items[] = {{11, 30, "Manage Assignments"}, {13, 34, "Client List"}, {15, 36, "Reports"},
                        {17, 32, "View Copyright"}, {19, 34, "Quit to DOS"}};
  for (const Item& it : items) {
    EXPECT_EQ(rowText(g, it.row, it.col, static_cast<int>(std::string(it.text).size())), it.text);
    EXPECT_EQ(g.at(it.row, it.col).attr, it.row == 11 ? 0x0F : 0x70) << it.text;
  }
  // The shadow: column 52 rows 8-20, rows 21-22 columns 29-52.
  EXPECT_EQ(g.at(8, 52).attr, 0x0F);
  EXPECT_EQ(g.at(20, 52).attr, 0x0F);
  EXPECT_EQ(g.at(22, 29).attr, 0x0F);
  EXPECT_EQ(g.at(22, 52).attr, 0x0F);
  EXPECT_EQ(g.at(22, 28).attr, 0x70);
  EXPECT_EQ(g.at(7, 52).attr, 0x70);
}

TEST_F(Menus, TabAndShiftTabChangeNothingAndCtrlEnterChooses) {
  // Down to "View Copyright"; Tab and Shift-Tab run nothing; F10 opens the
  // notice like Enter; Enter closes it; the highlight stays on the item.
  backend.pushKeys({key::Down, key::Down, key::Down, key::Tab, key::ShiftTab, key::F10, key::Enter, key::Esc});
  MN_MENU();
  EXPECT_EQ(backend.pendingKeys(), 0u);
  for (std::size_t n : {4u, 5u}) {
    EXPECT_FALSE(hasText(atKey(n), "Press any Key to Continue")) << n;
    EXPECT_EQ(atKey(n).at(17, 32).attr, 0x0F) << n;
  }
  EXPECT_TRUE(hasText(atKey(6), "Press any Key to Continue"));
  EXPECT_FALSE(hasText(atKey(7), "Press any Key to Continue"));
  EXPECT_EQ(atKey(7).at(17, 32).attr, 0x0F);
}

TEST_F(Menus, SubMenuIsPlacedBesideTheHighlightedItem) {
  backend.pushKeys({key::Enter, key::Down, key::Esc, key::Esc});
  MN_MENU();
  const Grid& g = atKey(1);
  // Item "Manage Assignments" at 11,30 width 18: the 12 x 28 window opens at 12,48.
  EXPECT_EQ(g.at(12, 48), (Cell{0xC9, 0x3F}));
  EXPECT_EQ(g.at(14, 48).ch, 0xC7);
  EXPECT_EQ(rowText(g, 13, 54, 16), "Show Assignments");
  EXPECT_EQ(rowText(g, 16, 52, 18), "Show Open Problems");
  EXPECT_EQ(g.at(16, 52).attr, 0x70);  // highlighted
  EXPECT_EQ(g.at(18, 52).attr, 0x31);
  EXPECT_EQ(rowText(g, 20, 52, 19), "Return to Main Menu");
  // Shadow down the right column and along the bottom row; the menu beneath shows through.
  EXPECT_EQ(g.at(13, 75).attr, 0x07);
  EXPECT_EQ(g.at(23, 50).attr, 0x07);
  EXPECT_EQ(g.at(12, 75).attr, 0x70);
  EXPECT_EQ(atKey(2).at(18, 52).attr, 0x70);  // Down moved the highlight
  // Esc in the sub-menu brings the main menu back as it was.
  EXPECT_EQ(atKey(3).at(12, 48), atKey(0).at(12, 48));
}

TEST_F(Menus, ReturnToMainMenuItemLeavesTheSubMenu) {
  backend.pushKeys({key::Enter, key::Up, key::Enter, key::Esc});
  MN_MENU();
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_FALSE(hasText(atKey(3), "Show Assignments"));
}

TEST_F(Menus, CopyrightCellsAndPrompt) {
  backend.pushKey(key::Enter);
  COPYRIGHT();
  const Grid& g = atKey(0);
  EXPECT_EQ(g.at(2, 4), (Cell{0xC9, 0x0F}));
  EXPECT_EQ(g.at(11, 47), (Cell{0xBC, 0x0F}));
  EXPECT_EQ(g.at(9, 4).ch, 0xC7);
  EXPECT_EQ(g.at(4, 10).attr, 0x70);
  EXPECT_EQ(rowText(g, 10, 14, 25), "Press any Key to Continue");
  EXPECT_EQ(g.at(10, 14).attr, 0x8B);
  EXPECT_EQ(g.at(3, 48).attr, 0x07);   // shadow right
  EXPECT_EQ(g.at(12, 10).attr, 0x07);  // shadow bottom
  EXPECT_EQ(screen().grid().at(2, 4), (Cell{' ', 0x07}));
}

TEST_F(Menus, CopyrightRefusesOtherKeysWithTheBell) {
  backend.pushKeys({'x', key::Down, key::Enter});
  COPYRIGHT();
  EXPECT_EQ(backend.pendingKeys(), 0u);
  ASSERT_EQ(backend.beepsHeard.size(), 2u);
  EXPECT_EQ(backend.beepsHeard[0], (test::Beep{150, 16}));
  EXPECT_TRUE(hasText(atKey(2), "Press any Key to Continue"));
}

TEST_F(Menus, CopyrightClosesOnEachLeavingKey) {
  for (int k : {key::Enter, key::CtrlEnter, key::F10, key::Esc, key::CtrlEsc, key::F2, key::KeypadStar}) {
    backend.atKeyWait.clear();
    backend.pushKey(k);
    COPYRIGHT();
    EXPECT_EQ(backend.pendingKeys(), 0u) << k;
    EXPECT_EQ(backend.atKeyWait.size(), 1u) << k;
    EXPECT_EQ(ACTION, 0);
  }
}

TEST_F(Menus, CopyrightAsksLoseChangesAfterARefusedKey) {
  // A refused key counts as a change: Esc then asks, "N" goes back to the
  // prompt, F2 in the question leaves.
  backend.pushKeys({'x', key::Esc, 'n', key::Esc, key::F2});
  COPYRIGHT();
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_TRUE(hasText(atKey(2), "Lose Changes?"));
  EXPECT_TRUE(hasText(atKey(3), "Press any Key to Continue"));
  EXPECT_FALSE(hasText(atKey(3), "Lose Changes?"));
}

TEST_F(Menus, ReportsMenuCells) {
  backend.pushKey(key::Esc);
  PRT_REPORTS();
  const Grid& g = atKey(0);
  EXPECT_EQ(g.at(1, 1).attr, 0x70);
  EXPECT_EQ(g.at(20, 28).attr, 0x70);
  EXPECT_EQ(g.at(25, 80).attr, 0x70);
  EXPECT_EQ(g.at(4, 29), (Cell{0xC9, 0x1F}));
  EXPECT_EQ(g.at(20, 55), (Cell{0xBC, 0x1F}));
  EXPECT_EQ(g.at(6, 29), (Cell{0xC7, 0x1F}));
  EXPECT_EQ(g.at(6, 55), (Cell{0xB6, 0x1F}));
  EXPECT_EQ(rowText(g, 5, 36, 13), "Print Reports");
  EXPECT_EQ(g.at(5, 56).attr, 0x0F);
  EXPECT_EQ(g.at(21, 31).attr, 0x0F);
  EXPECT_EQ(g.at(21, 56).attr, 0x0F);
  EXPECT_EQ(g.at(21, 30).attr, 0x70);
  struct Item { int row, col; const char* text; };
  const Item items[] = {{8, 36, "Client List"}, {10, 33, "Assignments by Date"}, {12, 34, "Problems / Fixes"},
                        {14, 35, "Report TR Codes"}, {16, 37, "Time Totals"}, {18, 33, "Return to Main Menu"}};
  for (const Item& it : items) {
    EXPECT_EQ(rowText(g, it.row, it.col, static_cast<int>(std::string(it.text).size())), it.text);
    EXPECT_EQ(g.at(it.row, it.col).attr, it.row == 8 ? 0x0F : 0x1F) << it.text;
  }
}

TEST_F(Menus, ReportsMenuLeavingKeys) {
  // Esc, Ctrl-Esc, F2 and "Return to Main Menu" each leave; F10 does not.
  for (auto keys : {std::vector<int>{key::Esc}, std::vector<int>{key::CtrlEsc}, std::vector<int>{key::F2},
                    std::vector<int>{key::F10, key::Up, key::Enter}}) {
    for (int k : keys) backend.pushKey(k);
    PRT_REPORTS();
    EXPECT_EQ(backend.pendingKeys(), 0u) << keys.front();
  }
}

TEST_F(Menus, ReportsMenuWaitsAgainOnTheItemAfterAReport) {
  // Enter, Tab and Shift-Tab each run the highlighted report, which asks for
  // its destination; Esc there leaves it and the menu waits on the same item.
  backend.pushKeys({key::Down, key::Enter, key::Esc, key::Tab, key::Esc, key::ShiftTab, key::Esc, key::Esc});
  PRT_REPORTS();
  EXPECT_EQ(backend.pendingKeys(), 0u);
  for (std::size_t n : {2u, 4u, 6u}) EXPECT_TRUE(hasText(atKey(n), "Please choose a destination for the report")) << n;
  for (std::size_t n : {3u, 5u, 7u}) {
    EXPECT_FALSE(hasText(atKey(n), "Please choose a destination")) << n;
    EXPECT_EQ(atKey(n).at(10, 33).attr, 0x0F) << n;
  }
}

}  // namespace
}  // namespace dw
