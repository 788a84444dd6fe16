// The rows of a list: two anchors, then the rows under a selection bar.
#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

// kRows is the attribute of plain rows and kBar that of the selected row. Both are passed to
// rowsField and checked on screen.
constexpr std::uint8_t kRows = 0x70;
constexpr std::uint8_t kBar = 0x0F;

// Window at screen (2,2): the five rows are screen rows 5..9, columns 3..22.
const Layout& listLayout() {
  // The layout is built once by the lambda and kept static, so every test constructs its window
  // from the same object.
  static const Layout layout = [] {
    Layout l;
    l.row = 2;
    l.col = 2;
    l.rows = 12;
    l.cols = 30;
    l.attr = 0x1F;
    l.help = "LIST_T";
    l.draws = {FillDraw{1, 1, 12, 30, ' ', 0x1F}};
    l.slots = {SlotSpec{2, 10, 8, 0x1B}};
    // Field 3 is the rows field: window row 4, column 2, five rows 20 wide. With the window at
    // (2,2), its cells lie on screen columns 3 to 22.
    l.fields = {anchorField(1, 1), anchorField(1, 1), rowsField(4, 2, 5, 20, kRows, kBar)};
    return l;
  }();
  return layout;
}

// Bar row 1 is window row 4 + 1 - 1 + 2 - 1 = 5 on the screen. For example, bar 5 gives 9.
int screenRow(int bar) { return 4 + bar; }

class RowsTest : public RuntimeTest {};

TEST_F(RowsTest, BarMovesOverFilledRowsAndHandsBackAtTheEdges) {
  FieldWindow w(listLayout());
  w.setFilledRows(5);
  w.select(3);
  // From the bar's first row, four Downs reach row 5. The fifth Down has no row to move to, so
  // accept returns field 3 with Down as the key code.
  backend.pushKeys({key::Down, key::Down, key::Down, key::Down, key::Down});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(screen().keycode(), key::Down);
  EXPECT_EQ(w.barRow(), 5);
  EXPECT_TRUE(attrRun(screenRow(5), 3, 20, kBar));
  for (int r = 1; r <= 4; ++r) EXPECT_TRUE(attrRun(screenRow(r), 3, 20, kRows)) << r;

  // Home puts the bar on row 1, and Up at that edge hands back.
  backend.pushKeys({key::Home, key::Up});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(screen().keycode(), key::Up);
  EXPECT_EQ(w.barRow(), 1);

  // End moves the bar to the last filled row. PgDn is one of the hand-back keys, so accept returns
  // without moving the bar.
  backend.pushKeys({key::End, key::PgDn});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.barRow(), 5);
  EXPECT_EQ(screen().keycode(), key::PgDn);
}

TEST_F(RowsTest, DownPastTheLastFilledRowRunsToTheBottomRow) {
  FieldWindow w(listLayout());
  w.setFilledRows(3);
  w.setBarRow(3);
  // With three filled rows and the bar on row 3, Down still moves over the empty rows to the
  // bottom, row 5.
  w.select(3);
  backend.pushKey(key::Down);
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(screen().keycode(), key::Down);
  EXPECT_EQ(w.barRow(), 5);

  // Entering again with the bar on an empty row puts it on the first row.
  backend.pushKey(key::Enter);
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.barRow(), 1);
  EXPECT_EQ(screen().keycode(), key::Enter);
}

// Each round queues F5, Left and then k. Twelve rounds with two beeps each give 24, so both F5 and
// Left beep and neither ends accept, while every k does. CtrlC only counts here because it is
// armed.
TEST_F(RowsTest, HandBackKeysAndBeeps) {
  FieldWindow w(listLayout());
  w.setFilledRows(2);
  w.arm(key::CtrlC);
  for (int k : {key::PgUp, key::PgDn, key::CtrlPgUp, key::CtrlPgDn, key::Enter, key::Ins, key::Del,
                key::Backspace, int{'a'}, int{'7'}, int{' '}, key::CtrlC}) {
    w.select(3);
    backend.pushKeys({key::F5, key::Left, k});
    EXPECT_EQ(w.accept(), 3) << k;
    EXPECT_EQ(screen().keycode(), k);
  }
  EXPECT_EQ(backend.beeps(), 24);
}

TEST_F(RowsTest, NothingToRestOnReturnsAtOnceWithTheKeyCodeUnchanged) {
  FieldWindow w(listLayout());
  w.select(3);
  // With no filled rows, accept returns without reading a key, so the code cleared here stays 0.
  screen().clearKeycode();
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(screen().keycode(), 0);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_TRUE(attrRun(screenRow(1), 3, 20, kRows));  // no bar without rows
}

TEST_F(RowsTest, EscOnTheRowsGoesBackOverBothAnchors) {
  FieldWindow w(listLayout());
  w.setFilledRows(4);
  // With no keys queued, the two anchors return at once, one per accept.
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(w.accept(), 2);
  // Down moves the bar to row 2. Esc then leaves the rows and passes over both anchors back to
  // field 1, and the bar keeps row 2.
  backend.pushKeys({key::Down, key::Esc});
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Esc);
  EXPECT_EQ(w.barRow(), 2);
}

// The list keeps the cursor on its locator while the user is on the rows.
TEST_F(RowsTest, RowsLeaveTheLocatorCursorAlone) {
  FieldWindow w(listLayout());
  w.setFilledRows(1);
  // The slot is at window (2,10), 8 wide, so it shows on screen at row 3, columns 11 to 18, padded
  // with blanks. The cursor at window (2,12) is screen (3,13).
  w.showSlot(1, "12");
  w.cursorAt(2, 12);
  w.select(3);
  // Any printable key hands back from the rows, so one 'x' ends accept.
  backend.pushKey('x');
  w.accept();
  EXPECT_TRUE(backend.cursor().visible);
  EXPECT_EQ(backend.cursor().row, 3);
  EXPECT_EQ(backend.cursor().col, 13);
  EXPECT_EQ(textAt(3, 11, 8), "12      ");
}

TEST_F(RowsTest, ScrollMovesTheRowsInsideTheWindow) {
  FieldWindow w(listLayout());
  w.show(4, 2, "row one", kRows);
  w.show(5, 2, "row two", kRows);
  // Scrolling by 1 moves the region up one row: "row two" moves from window row 5 to row 4 (screen
  // 5), and the freed bottom row (screen 9) is blanked. A count of -1 moves it back down and
  // blanks the top.
  w.scroll(4, 2, 5, 20, 1, kRows);
  EXPECT_EQ(textAt(screenRow(1), 3, 7), "row two");
  EXPECT_EQ(textAt(screenRow(5), 3, 7), "       ");
  w.scroll(4, 2, 5, 20, -1, kRows);
  EXPECT_EQ(textAt(screenRow(2), 3, 7), "row two");
  EXPECT_EQ(textAt(screenRow(1), 3, 7), "       ");
}

}  // namespace
}  // namespace dw::test
