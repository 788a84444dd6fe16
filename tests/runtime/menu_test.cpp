// A small menu as the menus build it: two anchors, then a choice list.
#include <cstring>

#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

constexpr std::uint8_t kItem = 0x17;
constexpr std::uint8_t kBar = 0x70;

// Window at screen row 5, column 10; the items are at screen rows 8, 10, 12.
const Layout& menuLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 5;
    l.col = 10;
    l.rows = 10;
    l.cols = 30;
    l.attr = 0x17;
    l.help = "MENU_T";
    l.draws = {FillDraw{1, 1, 10, 30, ' ', 0x17}, BoxDraw{1, 1, 10, 30, Frame::Double, 0x1F},
               TextDraw{2, 4, "Test Menu", 0x1E}};
    l.fields = {anchorField(2, 20), anchorField(2, 20),
                choiceField(4, 5, Picture{}, {{4, 5, "First"}, {6, 5, "Second"}, {8, 5, "Third"}}, kItem, kBar)};
    return l;
  }();
  return layout;
}

class MenuTest : public RuntimeTest {};

TEST_F(MenuTest, AnchorsCompleteWithoutKeysThenEnterChooses) {
  FieldWindow w(menuLayout());
  EXPECT_EQ(textAt(6, 13, 9), "Test Menu");
  EXPECT_TRUE(attrRun(8, 14, 5, kBar));  // starts on item 1
  EXPECT_TRUE(attrRun(10, 14, 6, kItem));

  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(screen().keycode(), 0);  // nothing read yet
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(w.current(), 3);

  backend.pushKeys({key::Down, key::Enter});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.choice(3), 2);
  EXPECT_EQ(screen().keycode(), key::Enter);
  EXPECT_EQ(w.current(), 3);  // the last field stays current
  EXPECT_TRUE(attrRun(10, 14, 6, kBar));
  EXPECT_TRUE(attrRun(8, 14, 5, kItem));

  // Active again after the action: the bar stands on the item chosen last,
  // and the choice is 0 until this entry chooses.
  w.arm(key::Tab);
  backend.pushKey(key::Tab);
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.choice(3), 0);
  EXPECT_EQ(w.highlighted(3), 2);
  EXPECT_EQ(screen().keycode(), key::Tab);
}

TEST_F(MenuTest, HighlightWrapsAndGoesToTheEnds) {
  FieldWindow w(menuLayout());
  w.select(3);
  backend.pushKeys({key::Up, key::Enter});
  w.accept();
  EXPECT_EQ(w.choice(3), 3);
  backend.pushKeys({key::Down, key::Enter});
  w.accept();
  EXPECT_EQ(w.choice(3), 1);
  backend.pushKeys({key::End, key::Home, key::Right, key::Enter});
  w.accept();
  EXPECT_EQ(w.choice(3), 2);
}

TEST_F(MenuTest, EscReachesFieldOneAndUnarmedKeysBeep) {
  FieldWindow w(menuLayout());
  w.select(3);
  backend.pushKeys({key::Tab, 'x', key::F5, key::Esc});
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Esc);
  EXPECT_EQ(backend.beeps(), 3);
  EXPECT_EQ(w.choice(3), 0);
}

TEST_F(MenuTest, KeypadStarAliasIsEsc) {
  FieldWindow w(menuLayout());
  screen().substituteKey(key::KeypadStar, key::Esc);
  w.select(3);
  backend.pushKey(key::KeypadStar);
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Esc);
}

TEST_F(MenuTest, ArmedAliasReturnsAfterSubstitution) {
  FieldWindow w(menuLayout());
  screen().substituteKey(key::F10, key::CtrlEnter);
  w.arm({key::CtrlEnter, key::CtrlEsc});
  w.select(3);
  backend.pushKeys({key::Down, key::F10});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(screen().keycode(), key::CtrlEnter);
  EXPECT_EQ(w.choice(3), 0);  // an armed key chooses nothing
  EXPECT_EQ(w.highlighted(3), 2);
}

// Ctrl-Enter: the pass chooses the highlighted item as Enter would.
TEST_F(MenuTest, PassChoosesTheHighlightedItem) {
  FieldWindow w(menuLayout());
  w.select(3);
  backend.pushKeys({key::Down, key::Down, key::Tab});
  w.arm(key::Tab);
  w.accept();
  w.completeFromCurrent();
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.choice(3), 3);
  EXPECT_EQ(screen().keycode(), key::Enter);
  EXPECT_EQ(backend.pendingKeys(), 0u);

  // From the first anchor the pass returns at the anchor, reporting 257.
  screen().clearKeycode();
  w.select(1);
  w.completeFromCurrent();
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Enter);
}

TEST_F(MenuTest, SelectCancelsAPendingPass) {
  FieldWindow w(menuLayout());
  w.completeFromCurrent();
  w.select(3);
  EXPECT_FALSE(w.passPending());
  backend.pushKeys({key::Down, key::Enter});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(w.choice(3), 2);
}

// A menu valued by its item text: the variable picks the starting item and
// Enter writes the chosen text into it.
TEST_F(MenuTest, ValuedMenuStartsOnTheMatchingItem) {
  char value[12];
  std::memcpy(value, "Third       ", 12);
  Layout l = menuLayout();
  l.fields[2].var = Var(value);
  FieldWindow w(l);
  EXPECT_EQ(w.highlighted(3), 3);
  w.select(3);
  backend.pushKeys({key::Up, key::Enter});
  w.accept();
  EXPECT_EQ(std::string(value, 12), "Second      ");

  // update takes the highlighted text but chooses nothing.
  w.arm(key::Tab);
  backend.pushKeys({key::Home, key::Tab});
  w.accept();
  w.update(3);
  EXPECT_EQ(std::string(value, 12), "First       ");
  EXPECT_EQ(w.choice(3), 0);
}

TEST_F(MenuTest, ItemTextsChangeAtRunTime) {
  FieldWindow w(menuLayout());
  w.setItemText(3, 2, "Hi");
  EXPECT_EQ(textAt(10, 14, 6), "Hi    ");
  EXPECT_EQ(w.itemText(3, 2), "Hi");
  w.setItemText(3, 1, "");
  EXPECT_EQ(textAt(8, 14, 5), "     ");
}

}  // namespace
}  // namespace dw::test
