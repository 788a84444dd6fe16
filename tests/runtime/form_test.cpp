// A small form as the update forms build it: an anchor, inputs of every
// picture, a yes/no choice, the last anchor and the delete prompt.
#include <cstring>

#include "common/runtime/field_window.h"
#include "platform/date.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

constexpr std::uint8_t kWin = 0x4F;
constexpr std::uint8_t kEdit = 0x70;

// The window opens at screen row 3, column 5: window (r, c) is screen
// (r + 2, c + 4). Inputs: 2 date at (6,14), 3 priority at (7,14), 4 name at
// (8,14), 5 fixed: slot (9,14), items YES (9,20) and NO (9,24), 6 code at (10,14).
const Layout& formLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 3;
    l.col = 5;
    l.rows = 12;
    l.cols = 60;
    l.attr = kWin;
    l.help = "FORM_T";
    l.draws = {FillDraw{1, 1, 12, 60, ' ', kWin}, BoxDraw{1, 1, 12, 60, Frame::Double, kWin}};
    l.slots = {SlotSpec{2, 10, 30, 0x0B, Align::Centre}};
    l.fields = {
        anchorField(2, 40),
        entryField(4, 10, Picture::date(), option::Required | option::NumLockOn, "BEGIN_T", kWin, kEdit),
        entryField(5, 10, Picture::digits(2), option::Required | option::NumLockOn, {}, kWin, kEdit),
        entryField(6, 10, Picture::text(10), option::LeadingBlanksRemoved | option::Capitals, "NAME_T"),
        choiceField(7, 10, Picture::text(3), {{7, 16, "YES"}, {7, 20, "NO"}}, kWin, kEdit, option::YesNo),
        entryField(8, 10, Picture::text(5), option::InsertMode),
        anchorField(10, 50),
        promptField(10, 50),
    };
    return l;
  }();
  return layout;
}

struct Record {
  double date = 0;
  double priority = 0;
  char name[10];
  char fixed[3];
  char code[5];
  Record() {
    std::memset(name, ' ', sizeof name);
    std::memset(fixed, ' ', sizeof fixed);
    std::memset(code, ' ', sizeof code);
  }
};

class FormTest : public RuntimeTest {
 protected:
  // Opens the form on `rec`; each test drives the accepts itself.
  std::unique_ptr<FieldWindow> open() {
    auto w = std::make_unique<FieldWindow>(formLayout());
    w->bind(2, rec.date);
    w->bind(3, rec.priority);
    w->bind(4, rec.name);
    w->bind(5, rec.fixed);
    w->bind(6, rec.code);
    return w;
  }
  Record rec;
};

std::string str(const char* p, std::size_t n) { return std::string(p, n); }

TEST_F(FormTest, EnterTakesTheValueShowsItNormalisedAndAdvances) {
  auto w = open();
  EXPECT_EQ(w->accept(), 1);
  backend.pushText("070394");
  backend.pushKey(key::Enter);
  EXPECT_EQ(w->accept(), 2);
  EXPECT_EQ(rec.date, dayNumber(1994, 7, 3));
  EXPECT_EQ(textAt(6, 14, 8), " 7/03/94");
  EXPECT_TRUE(attrRun(6, 14, 8, kWin));
  EXPECT_EQ(screen().keycode(), key::Enter);
  EXPECT_EQ(w->current(), 3);
  EXPECT_TRUE(w->changed());

  // Down completes an input like Enter.
  backend.pushKeys({'4', key::Down});
  EXPECT_EQ(w->accept(), 3);
  EXPECT_EQ(rec.priority, 4);
  EXPECT_EQ(textAt(7, 14, 2), " 4");
  EXPECT_EQ(screen().keycode(), key::Down);
}

TEST_F(FormTest, InputIsEditedInItsEditColoursWithTheCursorOnIt) {
  auto w = open();
  w->select(2);
  backend.pushKeys({'1', key::Esc});
  w->accept();
  const Grid& atWait = backend.atKeyWait.front();
  EXPECT_EQ(atWait.at(6, 14).attr, kEdit);
  EXPECT_EQ(atWait.at(6, 21).attr, kEdit);
  EXPECT_EQ(atWait.at(7, 14).attr, kWin);
  EXPECT_TRUE(backend.cursor().visible);
  EXPECT_EQ(backend.cursor().col, 15);  // after the typed digit
  EXPECT_EQ(attrAt(6, 14), kWin);       // shown normally once left
  EXPECT_FALSE(screen().cursor().visible);
}

TEST_F(FormTest, CapitalsAndLeadingBlanksRemoved) {
  auto w = open();
  w->select(4);
  backend.pushText("  smith");
  backend.pushKey(key::Enter);
  EXPECT_EQ(w->accept(), 4);
  EXPECT_EQ(str(rec.name, 10), "SMITH     ");
  EXPECT_EQ(textAt(8, 14, 10), "SMITH     ");
}

TEST_F(FormTest, NumLockInputsTypeKeypadDigits) {
  auto w = open();
  w->select(3);
  backend.pushKeys({key::KeypadNav + 4, key::KeypadNav + 2, key::Enter});
  w->accept();
  EXPECT_EQ(rec.priority, 42);
  EXPECT_FALSE(screen().numLock());
  // Without the option the keypad 4 is Left.
  backend.pushKeys({'a', 'b', key::KeypadNav + 4, 'c', key::Enter});
  w->accept();
  EXPECT_EQ(str(rec.name, 10), "AC        ");
}

// Insert mode is program-wide: an input with the option starts in it, Ins
// toggles it, inputs without the option keep the mode in force.
TEST_F(FormTest, InsertAndOverwriteAndTypingPastTheWidth) {
  std::memcpy(rec.code, "abc  ", 5);
  auto w = open();
  EXPECT_FALSE(screen().insertMode());
  w->select(6);
  backend.pushKeys({'X', key::Ins, 'Y', key::End, 'Z', 'Q', key::Ins, key::Home, 'W', key::Enter});
  EXPECT_EQ(w->accept(), 6);
  EXPECT_EQ(str(rec.code, 5), "XYbcZ");
  EXPECT_EQ(backend.beeps(), 2);  // Q past the width, W into a full input
  EXPECT_TRUE(screen().insertMode());

  w->select(4);
  backend.pushKeys({'a', key::Home, 'b', key::Enter});
  w->accept();
  EXPECT_EQ(str(rec.name, 10), "BA        ");
}

TEST_F(FormTest, EditingKeysMoveAndDelete) {
  std::memcpy(rec.name, "ABCDEF    ", 10);
  auto w = open();
  w->select(4);
  backend.pushKeys({key::End, key::Backspace, key::Home, key::Del, key::Right, key::Right, 'x', key::Enter});
  w->accept();
  EXPECT_EQ(str(rec.name, 10), "BCXE      ");
}

// A number or date is edited from its first column and the first character
// typed replaces it; after a cursor key typing edits the old value.
TEST_F(FormTest, FirstTypedCharacterReplacesANumber) {
  rec.priority = 12;
  auto w = open();
  w->select(3);
  backend.pushKeys({'5', key::Enter});
  w->accept();
  EXPECT_EQ(rec.priority, 5);
  rec.priority = 12;
  w->display(3);
  w->select(3);
  backend.pushKeys({key::End, key::Backspace, '7', key::Enter});
  w->accept();
  EXPECT_EQ(rec.priority, 17);
}

TEST_F(FormTest, PicturesRefuseCharacters) {
  auto w = open();
  w->select(3);
  backend.pushKeys({'a', '/', '9', key::Enter});
  w->accept();
  EXPECT_EQ(rec.priority, 9);
  EXPECT_EQ(backend.beeps(), 2);
}

// Esc walks back over the inputs visited so far without returning; the edit
// left behind stays on the screen and is not taken; with no visited input
// before it, field 1 completes with Esc.
TEST_F(FormTest, EscGoesBackOverVisitedInputs) {
  auto w = open();
  w->accept();
  backend.pushText("1/2/95");
  backend.pushKey(key::Enter);
  w->accept();
  backend.pushKeys({'5', key::Enter});
  w->accept();
  EXPECT_EQ(w->current(), 4);

  backend.pushKeys({'q', key::Esc, '7', key::Esc, key::Esc});
  EXPECT_EQ(w->accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Esc);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(rec.priority, 5);
  EXPECT_EQ(textAt(7, 14, 2), "7 ");
  EXPECT_EQ(str(rec.name, 10), "          ");
  EXPECT_EQ(textAt(8, 14, 10), "Q         ");
  EXPECT_TRUE(w->changed());

  // display() drops the unfinished edits.
  w->display();
  EXPECT_EQ(textAt(7, 14, 2), " 5");
  EXPECT_EQ(textAt(8, 14, 10), "          ");
}

TEST_F(FormTest, EscFromTheFirstInputOrAnUnvisitedPromptReachesFieldOne) {
  auto w = open();
  w->select(8);
  backend.pushKeys({key::Esc});
  EXPECT_EQ(w->accept(), 1);
  EXPECT_EQ(screen().keycode(), key::Esc);
  w->select(2);
  backend.pushKeys({key::Esc});
  EXPECT_EQ(w->accept(), 1);
}

TEST_F(FormTest, ArmedKeyEndsTheFieldWithoutTakingItOrTestingRequired) {
  auto w = open();
  w->arm({key::F3, key::Up});
  w->select(4);
  backend.pushKeys({'a', 'b', key::F3});
  EXPECT_EQ(w->accept(), 4);
  EXPECT_EQ(screen().keycode(), key::F3);
  EXPECT_EQ(w->current(), 4);
  EXPECT_EQ(str(rec.name, 10), "          ");
  EXPECT_EQ(textAt(8, 14, 10), "AB        ");
  EXPECT_TRUE(w->changed());

  // The next accept goes on in the same input with the edit as it was left.
  backend.pushKeys({'c', key::Enter});
  EXPECT_EQ(w->accept(), 4);
  EXPECT_EQ(str(rec.name, 10), "ABC       ");

  // A blank required input is left by an armed key without a beep.
  w->select(2);
  backend.pushKey(key::Up);
  EXPECT_EQ(w->accept(), 2);
  EXPECT_EQ(backend.beeps(), 0);
}

TEST_F(FormTest, RequiredInputRefusesBlankOnEnter) {
  auto w = open();
  w->select(2);
  backend.pushKeys({key::Enter});
  backend.pushText("1/2/95");
  backend.pushKey(key::Enter);
  EXPECT_EQ(w->accept(), 2);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(rec.date, dayNumber(1995, 1, 2));

  // Zero is blank for a number.
  backend.pushKeys({'0', key::Enter, '3', key::Enter});
  EXPECT_EQ(w->accept(), 3);
  EXPECT_EQ(backend.beeps(), 2);
  EXPECT_EQ(rec.priority, 3);
}

TEST_F(FormTest, ImpossibleDateIsRefusedAndStaysToBeCorrected) {
  rec.date = dayNumber(1994, 7, 3);
  auto w = open();
  w->select(2);
  backend.pushText("02/31/94");
  backend.pushKey(key::Enter);
  backend.pushKey(key::Esc);
  EXPECT_EQ(w->accept(), 1);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(rec.date, dayNumber(1994, 7, 3));
  EXPECT_EQ(textAt(6, 14, 8), "02/31/94");

  // update() leaves the variable and shows it again.
  w->update(2);
  EXPECT_EQ(rec.date, dayNumber(1994, 7, 3));
  EXPECT_EQ(textAt(6, 14, 8), " 7/03/94");
}

// A date outside the two-digit-year window shows as its two digits only; an
// input the user does not type into keeps the value it holds, however it is
// taken (Enter, update(), a pass). Typed text is read in the window.
TEST_F(FormTest, UntypedDateOutsideTheYearWindowKeepsItsCentury) {
  const double y1910 = dayNumber(1910, 7, 5);
  rec.date = y1910;
  rec.priority = 3;
  auto w = open();
  w->display();
  EXPECT_EQ(textAt(6, 14, 8), " 7/05/10");

  EXPECT_EQ(w->accept(), 1);
  backend.pushKey(key::Enter);  // through the date
  EXPECT_EQ(w->accept(), 2);
  EXPECT_EQ(rec.date, y1910);
  EXPECT_EQ(textAt(6, 14, 8), " 7/05/10");

  w->update();
  EXPECT_EQ(rec.date, y1910);
  w->select(2);
  w->completeFromCurrent();
  w->accept();
  EXPECT_EQ(rec.date, y1910);

  // Moving inside the text without changing it is no edit either.
  w->select(2);
  backend.pushKeys({key::Right, key::Right, key::Left, key::Enter});
  w->accept();
  EXPECT_EQ(rec.date, y1910);

  // Typing the same digits is read in the window, as any typed date.
  w->select(2);
  backend.pushText("7/05/10");
  backend.pushKey(key::Enter);
  w->accept();
  EXPECT_EQ(rec.date, dayNumber(2010, 7, 5));
}

TEST_F(FormTest, UpdateAndDisplayCopyBetweenScreenAndVariables) {
  auto w = open();
  std::memcpy(rec.name, "JONES     ", 10);
  rec.priority = 7;
  w->display();
  EXPECT_EQ(textAt(8, 14, 10), "JONES     ");
  EXPECT_EQ(textAt(7, 14, 2), " 7");

  w->arm(key::Tab);
  w->select(4);
  backend.pushKeys({key::End, 'x', key::Tab});
  w->accept();
  EXPECT_EQ(str(rec.name, 10), "JONES     ");
  w->update(4);
  EXPECT_EQ(str(rec.name, 10), "JONESX    ");

  // Blank becomes 0 for numbers and dates.
  rec.date = 100;
  w->display(2);
  w->select(2);
  backend.pushKeys({key::Del, key::Del, key::Del, key::Del, key::Del, key::Del, key::Del, key::Del, key::Tab});
  w->accept();
  w->update();
  EXPECT_EQ(rec.date, 0);
  EXPECT_EQ(textAt(6, 14, 8), "        ");
}

TEST_F(FormTest, YesNoStartsBlankWithoutHighlight) {
  auto w = open();
  EXPECT_TRUE(attrRun(9, 20, 3, kWin));
  EXPECT_TRUE(attrRun(9, 24, 2, kWin));
  w->select(5);
  backend.pushKey(key::Enter);
  EXPECT_EQ(w->accept(), 5);
  EXPECT_EQ(str(rec.fixed, 3), "   ");
  EXPECT_EQ(w->choice(5), 0);
}

TEST_F(FormTest, YesNoPickedWithLettersArrowsAndSpace) {
  auto w = open();
  w->arm(key::Up);
  w->select(5);
  backend.pushKeys({'y', key::Right, 'x', key::Enter});
  EXPECT_EQ(w->accept(), 5);
  EXPECT_EQ(str(rec.fixed, 3), "NO ");
  EXPECT_EQ(textAt(9, 14, 3), "NO ");
  EXPECT_TRUE(attrRun(9, 24, 2, kEdit));
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_TRUE(w->changed());

  w->select(5);
  backend.pushKeys({' ', key::Up});  // Up is armed: it leaves, the value is not taken
  EXPECT_EQ(w->accept(), 5);
  EXPECT_EQ(w->highlighted(5), 1);
  EXPECT_EQ(str(rec.fixed, 3), "NO ");

  std::memcpy(rec.fixed, "YES", 3);
  w->display(5);
  EXPECT_EQ(w->highlighted(5), 1);
  std::memcpy(rec.fixed, "   ", 3);
  w->display(5);
  EXPECT_EQ(w->highlighted(5), 0);
}

TEST_F(FormTest, PromptCompletesOnAnyKeyWithoutAChange) {
  auto w = open();
  w->select(8);
  backend.pushKey('x');
  EXPECT_EQ(w->accept(), 8);
  EXPECT_EQ(screen().keycode(), 'x');
  EXPECT_FALSE(w->changed());
  w->arm(key::CtrlEnter);
  backend.pushKey(key::CtrlEnter);
  EXPECT_EQ(w->accept(), 8);
  EXPECT_EQ(screen().keycode(), key::CtrlEnter);
}

TEST_F(FormTest, MovingWithoutTypingIsNoChange) {
  std::memcpy(rec.name, "AB        ", 10);
  auto w = open();
  w->select(4);
  backend.pushKeys({key::Right, 'B', key::Left, key::Enter});  // types B over B
  w->accept();
  EXPECT_FALSE(w->changed());
}

// Ctrl-Enter: completes the inputs unchanged and returns at the last anchor.
TEST_F(FormTest, PassCompletesToTheLastAnchor) {
  rec.date = dayNumber(1995, 1, 2);
  rec.priority = 2;
  auto w = open();
  w->select(2);
  w->completeFromCurrent();
  EXPECT_EQ(w->accept(), 7);
  EXPECT_EQ(screen().keycode(), key::Enter);
  for (int n = 2; n <= 6; ++n) EXPECT_TRUE(w->visited(n)) << n;
  EXPECT_FALSE(w->passPending());
}

TEST_F(FormTest, PassStopsOnABlankRequiredInputAndEditingGoesOn) {
  rec.date = dayNumber(1995, 1, 2);
  auto w = open();
  w->select(2);
  w->completeFromCurrent();
  backend.pushKeys({'4', key::Enter});
  EXPECT_EQ(w->accept(), 3);
  EXPECT_EQ(rec.priority, 4);
  EXPECT_EQ(w->current(), 4);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
}

TEST_F(FormTest, MessageSlotIsCentred) {
  auto w = open();
  w->showSlot(1, "Record will be Added");
  EXPECT_EQ(textAt(4, 14, 30), "     Record will be Added     ");
  EXPECT_TRUE(attrRun(4, 14, 30, 0x0B));
}

}  // namespace
}  // namespace dw::test
