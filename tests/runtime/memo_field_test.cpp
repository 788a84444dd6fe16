// The memo field: the expanded explanation's text area in its window.
#include <cstring>

#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

constexpr std::uint8_t kText = 0x17;
constexpr std::uint8_t kEditing = 0x0F;

// Window at screen (1,1): the text area is rows 2..4, columns 2..11.
const Layout& memoLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 1;
    l.col = 1;
    l.rows = 8;
    l.cols = 20;
    l.attr = 0x0F;
    l.fields = {anchorField(1, 19), memoField(2, 2, 3, 10, kText, kEditing, 100), anchorField(6, 19),
                promptField(6, 19)};
    return l;
  }();
  return layout;
}

class MemoFieldTest : public RuntimeTest {
 protected:
  std::string memo;
};

TEST_F(MemoFieldTest, TextIsEditedInPlaceWithEnterAsALineBreak) {
  memo = "old";
  FieldWindow w(memoLayout());
  w.bind(2, memo);
  EXPECT_EQ(textAt(2, 2, 10), "old       ");
  EXPECT_TRUE(attrRun(2, 2, 10, kText));
  w.arm({key::Up, key::Tab, key::ShiftTab, key::CtrlEnter, key::CtrlEsc});
  w.select(2);
  backend.pushKeys({key::End, key::Enter, 'n', 'e', 'w', key::Tab});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(screen().keycode(), key::Tab);
  EXPECT_TRUE(w.changed());
  EXPECT_EQ(textAt(3, 2, 10), "new       ");
  EXPECT_EQ(memo, "old");  // an armed key does not take the text
  const Grid& atWait = backend.atKeyWait.back();
  EXPECT_EQ(atWait.at(3, 2).attr, kEditing);
  w.update(2);
  EXPECT_EQ(memo, "old\r\nnew");
}

// Up moves inside the text; only on the first line does it leave, as an
// armed Up does in every input.
TEST_F(MemoFieldTest, UpLeavesOnlyFromTheFirstLine) {
  memo = "one\r\ntwo";
  FieldWindow w(memoLayout());
  w.bind(2, memo);
  w.arm(key::Up);
  w.select(2);
  backend.pushKeys({key::Down, key::Up, key::Up});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(screen().keycode(), key::Up);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_FALSE(w.changed());
}

TEST_F(MemoFieldTest, UnarmedTabOrCtrlEnterCompleteTheText) {
  FieldWindow w(memoLayout());
  w.bind(2, memo);
  w.select(2);
  backend.pushKeys({'h', 'i', key::CtrlEnter});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(memo, "hi");
  EXPECT_EQ(w.current(), 3);
  // Up on the first line without Up armed is refused.
  w.select(2);
  backend.pushKeys({key::Up, key::Tab});
  EXPECT_EQ(w.accept(), 2);
  EXPECT_EQ(backend.beeps(), 1);
}

TEST_F(MemoFieldTest, EscBackOutOfTheTextReachesFieldOne) {
  FieldWindow w(memoLayout());
  w.bind(2, memo);
  w.select(2);
  backend.pushKeys({'x', key::Esc});
  EXPECT_EQ(w.accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Esc);
  EXPECT_TRUE(w.changed());
  EXPECT_EQ(memo, "");
}

TEST_F(MemoFieldTest, PassCompletesTheTextUnchanged) {
  memo = "kept";
  FieldWindow w(memoLayout());
  w.bind(2, memo);
  w.select(2);
  w.completeFromCurrent();
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(memo, "kept");
  EXPECT_EQ(screen().keycode(), key::Enter);
}

TEST_F(MemoFieldTest, FixedBufferIsTrimmedAndPaddedAgain) {
  char buffer[12];
  std::memcpy(buffer, "abc         ", 12);
  FieldWindow w(memoLayout());
  w.bind(2, buffer);
  w.select(2);
  backend.pushKeys({key::End, 'd', key::Tab});
  w.accept();
  EXPECT_EQ(std::string(buffer, 12), "abcd        ");
}

}  // namespace
}  // namespace dw::test
