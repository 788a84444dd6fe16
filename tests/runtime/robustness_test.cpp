// Long runs of arbitrary keys against every field kind: accept always comes
// back, and the window's state stays inside its bounds.
#include <random>
#include <stdexcept>
#include <string>

#include "common/help_file.h"
#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

// Field numbers follow positions in this list, and the test's bind calls depend on them: 2 is the
// date, 3 the three digits, 4 the six-character text, 5 the YES/NO choice and 7 the memo. The
// memo's limit of 60 is what the test checks on the bound string, and 60 columns leaves room for
// every field.
Layout everyKindLayout() {
  Layout l;
  l.rows = 20;
  l.cols = 60;
  l.help = "NONE_SUCH";
  l.fields = {anchorField(1, 1),
              entryField(2, 2, Picture::date(), option::Required | option::NumLockOn),
              entryField(3, 2, Picture::digits(3), option::InsertMode),
              entryField(4, 2, Picture::text(6), option::Capitals | option::LeadingBlanksRemoved | option::Required),
              choiceField(5, 2, Picture::text(3), {{5, 8, "YES"}, {5, 12, "NO"}}, 0x07, 0x70, option::YesNo),
              choiceField(6, 2, Picture{}, {{6, 2, "One"}, {6, 8, "Two"}}, 0x07, 0x70),
              memoField(7, 2, 3, 10, 0x07, 0x70, 60),
              rowsField(11, 2, 4, 20, 0x07, 0x70),
              anchorField(16, 1),
              promptField(16, 1, "Go")};
  return l;
}

// One key in four is a byte from 32 to 255. The other three are drawn evenly from the special
// list, which includes KeypadStar (which the test maps to Esc) and two KeypadNav offsets.
int randomKey(std::mt19937& rng) {
  static const int special[] = {key::Esc,      key::Enter,    key::Backspace, key::Tab,      key::KeypadStar,
                                key::Home,     key::Up,       key::PgUp,      key::Left,     key::Right,
                                key::End,      key::Down,     key::PgDn,      key::Ins,      key::Del,
                                key::ShiftTab, key::CtrlEsc,  key::CtrlEnter, key::CtrlPgUp, key::CtrlPgDn,
                                key::F1,       key::F3,       key::F10,       key::CtrlC,    key::KeypadNav + 3,
                                key::KeypadNav + 10};
  std::uniform_int_distribution<int> pick(0, 3);
  if (pick(rng) == 0) return std::uniform_int_distribution<int>(32, 255)(rng);
  return special[std::uniform_int_distribution<std::size_t>(0, std::size(special) - 1)(rng)];
}

class RobustnessTest : public RuntimeTest {};

TEST_F(RobustnessTest, ArbitraryKeysNeverHangOrLeaveTheBounds) {
  const Layout layout = everyKindLayout();
  // Each seed gets a fresh screen, backend binding and window, so a failure names a seed that can
  // be replayed on its own.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    screen().reset();
    screen().setBackend(&backend);
    screen().substituteKey(key::KeypadStar, key::Esc);
    std::mt19937 rng(seed);
    std::string memo;
    double date = 0, number = 0;
    // The sizes match the pictures of fields 4 (text of 6) and 5 (text of 3).
    char text[6], fixed[3];
    FieldWindow w(layout);
    w.bind(2, date);
    w.bind(3, number);
    w.bind(4, text);
    w.bind(5, fixed);
    w.bind(7, memo);
    w.arm({key::Tab, key::ShiftTab, key::CtrlEnter, key::CtrlEsc, key::Up, key::F3});
    // All 400 keys are queued up front. The loop below has no exit of its own: it ends when the
    // headless backend throws because no keys are left.
    for (int i = 0; i < 400; ++i) backend.pushKey(randomKey(rng));

    int accepts = 0;
    try {
      while (true) {
        // Each accept either reads a key or completes an anchor, an empty
        // rows field or a pass; so accepts stay bounded by keys plus visits.
        ASSERT_LT(++accepts, 5000) << "seed " << seed;
        // Drawing 0 to 4 filled rows before each accept lets the rows field face both an empty
        // list and a full one.
        w.setFilledRows(static_cast<int>(rng() % 5));
        if (rng() % 7 == 0) w.completeFromCurrent();
        // The numbers 1 to 10 cover every field of the layout, anchors and prompt included, so a
        // jump may land anywhere.
        if (rng() % 11 == 0) w.select(static_cast<int>(rng() % 10) + 1);
        const int f = w.accept();
        ASSERT_GE(f, 1);
        ASSERT_LE(f, w.fieldCount());
        ASSERT_GE(w.current(), 1);
        ASSERT_LE(w.current(), w.fieldCount());
        ASSERT_LE(memo.size(), 60u);
        // The bound date must stay 0 or lie inside this fixed range, whatever keys reached it.
        ASSERT_TRUE(date == 0 || (date >= 4 && date <= 109211));
        if (rng() % 5 == 0) w.update();
        if (rng() % 9 == 0) w.display();
      }
    } catch (const std::runtime_error&) {
      // The headless keyboard ran dry: the script is used up.
    }
    // This line is reached only through the catch, so an empty queue confirms the run ended
    // because the keys ran out.
    EXPECT_EQ(backend.pendingKeys(), 0u);
  }
}

}  // namespace
}  // namespace dw::test
