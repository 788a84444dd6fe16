// A destination-style dialog: choices with value slots, items whose texts
// change, an entry sharing the slot's place, and a prompt.
#include <cstring>

#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

constexpr std::uint8_t kSlot = 0x1E;
constexpr std::uint8_t kSelected = 0x70;
constexpr std::uint8_t kItem = 0x13;
constexpr std::uint8_t kHigh = 0x30;

// Fixed at screen (9,17): window (r, c) is screen (r + 8, c + 16).
const Layout& dialogLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 9;
    l.col = 17;
    l.rows = 7;
    l.cols = 50;
    l.attr = 0x17;
    l.draws = {FillDraw{1, 1, 6, 48, ' ', 0x17}, BoxDraw{1, 1, 6, 48, Frame::Double, 0x17}, ShadowDraw{1, 1, 6, 48, 2, 0x07}};
    l.slots = {SlotSpec{2, 10, 30, 0x17, Align::Centre}};
    l.fields = {
        anchorField(1, 1),
        choiceField(3, 17, Picture::text(7), {{3, 26, "Printer"}, {3, 34, "Screen"}, {3, 41, "Disk"}}, kItem, kHigh,
                    0, {}, kSlot, kSelected),
        choiceField(4, 17, Picture::text(4), {{4, 26, ""}, {4, 31, ""}, {4, 36, ""}, {4, 41, ""}}, kItem, kHigh, 0,
                    {}, kSlot, kSelected),
        entryField(4, 17, Picture::text(28), 0, {}, kSlot, kSelected),
        promptField(5, 14, "Press <Enter> to begin"),
    };
    return l;
  }();
  return layout;
}

class DialogTest : public RuntimeTest {};

TEST_F(DialogTest, ChoiceValueSlotsAndRunTimeItems) {
  screen().fill(1, 1, kRows, kCols, 'x', 0x4E);
  char destination[7], port[4], file[80];
  std::memcpy(destination, "Disk   ", 7);  // remembered from an earlier call
  std::memset(port, ' ', 4);
  std::memset(file, ' ', 80);
  FieldWindow w(dialogLayout());
  w.bind(2, destination);
  w.bind(3, port);
  w.bind(4, file);
  EXPECT_EQ(textAt(13, 30, 22), "Press <Enter> to begin");
  // The shadow keeps the characters beneath and takes its colour.
  EXPECT_EQ(textAt(15, 19, 2), "xx");
  EXPECT_EQ(attrAt(15, 19), 0x07);
  EXPECT_EQ(attrAt(9, 65), 0x4E);  // the corner beside the shadow is left alone
  EXPECT_EQ(w.highlighted(2), 3);

  w.arm({key::CtrlEnter, key::CtrlEsc, key::Tab});
  EXPECT_EQ(w.accept(), 1);
  backend.pushKeys({key::Home, key::Enter});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(std::string(destination, 7), "Printer");
  EXPECT_EQ(textAt(11, 33, 7), "Printer");
  EXPECT_TRUE(attrRun(11, 33, 7, kSlot));
  EXPECT_TRUE(attrRun(11, 42, 7, kHigh));
  EXPECT_EQ(backend.atKeyWait.back().at(11, 33).attr, kSelected);

  for (int i = 1; i <= 4; ++i) w.setItemText(3, i, "LPT" + std::to_string(i));
  EXPECT_EQ(textAt(12, 47, 4), "LPT2");
  w.select(3);
  backend.pushKeys({key::Right, key::Right, key::Enter});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(std::string(port, 4), "LPT3");
  EXPECT_EQ(w.choice(3), 3);
  EXPECT_EQ(w.current(), 4);

  // The file name shares the port's place; the procedure decides what shows.
  w.select(4);
  backend.pushText("report.txt");
  backend.pushKey(key::Tab);
  EXPECT_EQ(w.accept(), 4);
  w.update(4);
  EXPECT_EQ(std::string(file, 12), "report.txt  ");
  EXPECT_EQ(file[79], ' ');

  w.select(5);
  backend.pushKey('q');
  EXPECT_EQ(w.accept(), 5);
  EXPECT_EQ(screen().keycode(), 'q');
  w.showSlot(1, "Cannot be end with \".DAT\"");
  EXPECT_EQ(textAt(10, 26, 30), "   Cannot be end with \".DAT\"  ");
}

// The viewer's search prompt: an anchor and a 25-character entry on row 1
// of a full-screen window, entered by select(2).
TEST_F(DialogTest, SearchPromptLeavesForwardOrBackward) {
  Layout l;
  l.attr = 0x17;
  l.fields = {anchorField(1, 1), entryField(1, 13, Picture::text(25),
                                            option::Capitals | option::LeadingBlanksRemoved, {}, 0x70, 0x70)};
  char search[25];
  std::memset(search, ' ', 25);
  std::memcpy(search, "OLD", 3);
  FieldWindow w(l);
  w.bind(2, search);
  screen().substituteKey(key::F2, key::CtrlEsc);
  w.arm(key::CtrlEsc);

  w.select(2);
  backend.pushKeys({key::End, ' ', 'd', 'e', 'f', key::Enter});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(std::string(search, 8), "OLD DEF ");

  w.select(2);
  backend.pushKeys({key::Home, ' ', key::Esc});
  EXPECT_EQ(w.accept(), 1);  // backwards
  EXPECT_EQ(std::string(search, 8), "OLD DEF ");

  w.select(2);
  backend.pushKey(key::F2);
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(screen().keycode(), key::CtrlEsc);
}

}  // namespace
}  // namespace dw::test
