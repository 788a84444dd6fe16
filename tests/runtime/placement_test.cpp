// Windows opened from a field are placed next to it by the placement rule.
#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

// A full-screen window: window positions are screen positions.
const Layout& screenLayout() {
  static const Layout layout = [] {
    Layout l;
    l.attr = 0x70;
    l.fields = {anchorField(2, 60),
                entryField(5, 10, Picture::text(8)),
                choiceField(12, 30, Picture{}, {{12, 30, "Alpha"}, {14, 30, "Beta"}}, 0x70, 0x0F),
                rowsField(16, 3, 5, 40, 0x70, 0x0F)};
    return l;
  }();
  return layout;
}

class PlacementTest : public RuntimeTest {};

TEST_F(PlacementTest, WindowOpensNextToTheFieldTheUserIsOn) {
  FieldWindow w(screenLayout());
  w.arm(key::F3);

  // Anchor: R, C of the anchor, K = 0.
  {
    Window pop(3, 10);
    EXPECT_EQ(pop.top(), 3);
    EXPECT_EQ(pop.left(), 60);
  }
  // Entry: below it, right of its 8 columns.
  w.select(2);
  backend.pushKey(key::F3);
  w.accept();
  {
    Window pop(5, 20);
    EXPECT_EQ(pop.top(), 6);
    EXPECT_EQ(pop.left(), 18);
  }
  // Choice: its highlighted item.
  w.select(3);
  backend.pushKeys({key::Down, key::F3});
  w.accept();
  {
    Window pop(5, 20);
    EXPECT_EQ(pop.top(), 15);
    EXPECT_EQ(pop.left(), 34);
  }
  // Rows: the bar; too low for the window, so it ends on the row above.
  w.setFilledRows(5);
  w.select(4);
  backend.pushKeys({key::Down, key::Down, key::F3});
  w.accept();
  {
    Window pop(8, 20);  // bar on screen row 18: 18 + 8 > 25
    EXPECT_EQ(pop.top(), 10);
    EXPECT_EQ(pop.left(), 43);
  }
}

// A window of fixed position is where its layout says; the one opened from
// it is placed relative to its current field.
TEST_F(PlacementTest, FixedWindowAndWindowsAboveIt) {
  Layout l;
  l.row = 9;
  l.col = 17;
  l.rows = 7;
  l.cols = 50;
  l.fields = {anchorField(1, 1), entryField(4, 17, Picture::text(28))};
  FieldWindow w(l);
  EXPECT_EQ(w.top(), 9);
  EXPECT_EQ(w.left(), 17);
  w.select(2);
  w.arm(key::F3);
  backend.pushKey(key::F3);
  w.accept();
  Window pop(3, 10);
  EXPECT_EQ(pop.top(), 13);
  EXPECT_EQ(pop.left(), 17 + 16 + 28);
}

}  // namespace
}  // namespace dw::test
