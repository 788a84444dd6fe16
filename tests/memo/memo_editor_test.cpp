/*
 * Drives a memo editor one key at a time through handleKey and checks the Result of each key, the
 * stored text, the 15 visible rows of 45 columns, the cursor's row within the window and the
 * window's topLine. Each test loads text with setText, which also sets the baseline that changed()
 * compares against, then feeds keys through type and press. Those helpers assert every key is
 * Handled, so an unexpected Beep or NotMine fails at the key that caused it. Line breaks are
 * stored as CR LF, and the capacity is 5535 bytes.
 */
#include "common/memo/memo_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace dw {
namespace {

using R = MemoEditor::Result;

// Every visible line comes back padded with blanks to 45 columns, so expected rows are padded the
// same way before an exact comparison.
std::string pad(std::string s) {
  s.resize(45, ' ');
  return s;
}

class MemoEditorTest : public ::testing::Test {
 protected:
  // Each test gets a new fixture, so it starts in insert mode; overwrite tests turn it off
  // themselves.
  MemoEditorTest() { ed.setInsertMode(true); }

  // '\n' is sent as the Enter key, not as byte 10, so a test can write a break inside its text.
  // Other characters go as unsigned byte codes. A failed ASSERT returns only from this helper, so
  // it stops the remaining characters but not the test.
  void type(std::string_view s) {
    for (char c : s) {
      const int code = c == '\n' ? key::Enter : static_cast<unsigned char>(c);
      ASSERT_EQ(ed.handleKey(code), R::Handled) << "typing " << static_cast<int>(c);
    }
  }
  void press(int code, int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_EQ(ed.handleKey(code), R::Handled) << "key " << code;
  }
  void expectCursor(int row, int col) {
    EXPECT_EQ(ed.cursorRow(), row);
    EXPECT_EQ(ed.cursorCol(), col);
  }
  // Rows beyond the given ones must be blank, and exactly 15 rows must be shown.
  void expectRows(const std::vector<std::string>& rows) {
    const auto shown = ed.visibleLines();
    ASSERT_EQ(shown.size(), 15u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i], pad(i < rows.size() ? rows[i] : "")) << "row " << i;
    }
  }

  MemoEditor ed;
};

// Thirty short paragraphs "line 1" .. "line 30".
std::string thirtyLines() {
  // 30 paragraphs joined by CR LF, each shorter than 45 columns, so they make 30 display lines:
  // two windows of 15.
  std::string s;
  for (int i = 1; i <= 30; ++i) {
    if (i > 1) s += "\r\n";
    s += "line " + std::to_string(i);
  }
  return s;
}

// --- Typing and word wrap ---------------------------------------------------

struct WrapCase {
  const char* name;
  std::string typed;
  std::vector<std::string> rows;
  int row, col;  // cursor after typing
};

// The first case works out as follows: "Replaced the toner cartridge and cleaned " is 41 columns,
// and "fuser" would need 46, so the whole word moves down and the cursor ends at row 1, column 10
// after "fuser unit". A word longer than a row is cut at column 45.
TEST_F(MemoEditorTest, TypingWrapsAtTheWidth) {
  const std::string x44(44, 'x'), x45(45, 'x'), y45(45, 'y');
  const std::vector<WrapCase> cases = {
      {"word moves down whole", "Replaced the toner cartridge and cleaned fuser unit",
       {"Replaced the toner cartridge and cleaned ", "fuser unit"}, 1, 10},
      {"blank in the last column stays up", x44 + " ", {x44 + " ", ""}, 1, 0},
      {"44 characters keep the cursor on the line", x44, {x44}, 0, 44},
      {"a full line puts the cursor on the next", x45, {x45, ""}, 1, 0},
      {"long word is cut at the width", x45 + "xxxxx", {x45, "xxxxx"}, 1, 5},
      {"long word after a short one", "ab " + y45 + "yyyyy", {"ab ", y45, "yyyyy"}, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ed.setText("");
    type(c.typed);
    // Wrapping only changes the display; no characters are inserted into the text.
    EXPECT_EQ(ed.text(), c.typed);
    expectRows(c.rows);
    expectCursor(c.row, c.col);
  }
}

TEST_F(MemoEditorTest, WrapFollowsEdits) {
  type("Replaced the toner cartridge and cleaned fuser unit");
  press(key::CtrlHome);
  press(key::Del, 9);  // "Replaced "
  expectRows({"the toner cartridge and cleaned fuser unit"});
  EXPECT_EQ(ed.lineCount(), 1);
  type("Technician ");
  expectRows({"Technician the toner cartridge and cleaned ", "fuser unit"});
  expectCursor(0, 11);
}

// --- Line breaks --------------------------------------------------------------

TEST_F(MemoEditorTest, EnterStoresCrLf) {
  // One Enter stores two bytes. A break in the middle of a line leaves the cursor at the start of
  // the new line, and two breaks in empty text make three lines.
  type("ab");
  press(key::Enter);
  type("cd");
  EXPECT_EQ(ed.text(), "ab\r\ncd");
  expectRows({"ab", "cd"});
  expectCursor(1, 2);

  ed.setText("abcd");
  press(key::Right, 2);
  press(key::Enter);
  EXPECT_EQ(ed.text(), "ab\r\ncd");
  expectCursor(1, 0);

  ed.setText("");
  press(key::Enter, 2);
  EXPECT_EQ(ed.text(), "\r\n\r\n");
  EXPECT_EQ(ed.lineCount(), 3);
  expectCursor(2, 0);
}

// --- Joining lines ---------------------------------------------------------------

TEST_F(MemoEditorTest, BackspaceAndDelJoinLines) {
  // Down and Home put the cursor at the start of "cd". One Backspace removes the whole CR LF, and
  // the cursor stays at the join, column 2.
  ed.setText("ab\r\ncd");
  press(key::Down);
  press(key::Home);
  press(key::Backspace);  // one key takes both bytes of the break
  EXPECT_EQ(ed.text(), "abcd");
  expectCursor(0, 2);

  ed.setText("ab\r\ncd");
  press(key::End);
  press(key::Del);
  EXPECT_EQ(ed.text(), "abcd");
  expectCursor(0, 2);
}

// After the join, "hello" with its blank would need columns 40 to 45, which is 46 columns, so it
// moves down whole. The cursor stays at the join, which is now row 1, column 0.
TEST_F(MemoEditorTest, JoinedLineRewrapsAndCursorStaysAtTheJoin) {
  std::string first;
  for (int i = 0; i < 8; ++i) first += "abcd ";  // 40 characters
  ed.setText(first + "\r\nhello world");
  press(key::Down);
  press(key::Backspace);
  EXPECT_EQ(ed.text(), first + "hello world");
  expectRows({first, "hello world"});
  expectCursor(1, 0);
}

// A deletion at either end of the text beeps and leaves changed() false.
TEST_F(MemoEditorTest, DeletingAtTheEdgesBeeps) {
  ed.setText("ab\r\ncd");
  EXPECT_EQ(ed.handleKey(key::Backspace), R::Beep);
  press(key::CtrlEnd);
  EXPECT_EQ(ed.handleKey(key::Del), R::Beep);
  EXPECT_EQ(ed.text(), "ab\r\ncd");
  EXPECT_FALSE(ed.changed());
}

// --- Cursor movement --------------------------------------------------------------

TEST_F(MemoEditorTest, LeftAndRightCrossLineBreaksAndBeepAtTheEnds) {
  // A break counts as one cursor step: the third Right goes from (0,2) to (1,0).
  ed.setText("ab\r\ncd");
  EXPECT_EQ(ed.handleKey(key::Left), R::Beep);
  press(key::Right, 3);
  expectCursor(1, 0);
  press(key::Left);
  expectCursor(0, 2);
  press(key::CtrlEnd);
  expectCursor(1, 2);
  EXPECT_EQ(ed.handleKey(key::Right), R::Beep);
  press(key::CtrlHome);
  expectCursor(0, 0);
}

// On a wrapped line, End stops on the trailing blank at column 40, not past it. On the last line
// it goes after the last character, column 10.
TEST_F(MemoEditorTest, HomeAndEndWorkOnTheDisplayLine) {
  ed.setText("Replaced the toner cartridge and cleaned fuser unit");
  press(key::End);  // a wrapped line ends on its last character
  expectCursor(0, 40);
  press(key::Right);
  expectCursor(1, 0);
  press(key::End);
  expectCursor(1, 10);
  press(key::Home);
  expectCursor(1, 0);
}

// The column the cursor had is remembered: it drops to 2 on the short line "ab" and comes back to
// 6 on the next long line. Down on the last line beeps.
TEST_F(MemoEditorTest, UpAndDownKeepTheColumnOverShortLines) {
  ed.setText("abcdefgh\r\nab\r\nabcdefgh");
  press(key::Right, 6);
  press(key::Down);
  expectCursor(1, 2);
  press(key::Down);
  expectCursor(2, 6);
  EXPECT_EQ(ed.handleKey(key::Down), R::Beep);
  press(key::Up, 2);
  expectCursor(0, 6);
}

// Up on the first display line returns LeaveUp instead of Beep, and neither the cursor nor the
// text changes. Up on the second row of the same wrapped paragraph is still Handled.
TEST_F(MemoEditorTest, UpOnTheFirstDisplayLineLeaves) {
  EXPECT_EQ(ed.handleKey(key::Up), R::LeaveUp);  // empty text

  ed.setText("Replaced the toner cartridge and cleaned fuser unit\r\nnext");
  press(key::Down);
  press(key::End);
  expectCursor(1, 10);
  EXPECT_EQ(ed.handleKey(key::Up), R::Handled);  // second display line of a wrapped paragraph
  expectCursor(0, 10);
  EXPECT_EQ(ed.handleKey(key::Up), R::LeaveUp);
  expectCursor(0, 10);
  EXPECT_FALSE(ed.changed());
}

// --- Scrolling ---------------------------------------------------------------------

TEST_F(MemoEditorTest, CursorLineStaysVisibleWhenMovingPastTheWindow) {
  ed.setText(thirtyLines());
  press(key::Down, 14);
  EXPECT_EQ(ed.topLine(), 0);
  press(key::Down);
  EXPECT_EQ(ed.topLine(), 1);
  expectCursor(14, 0);
  EXPECT_EQ(ed.visibleLines()[14], pad("line 16"));

  press(key::CtrlEnd);
  EXPECT_EQ(ed.topLine(), 15);
  expectCursor(14, 7);
  EXPECT_EQ(ed.visibleLines()[0], pad("line 16"));

  press(key::Up, 15);
  EXPECT_EQ(ed.topLine(), 14);
  expectCursor(0, 7);
  press(key::Up, 6);  // "line 9" is shorter; the column comes back on "line 10"
  expectCursor(0, 6);
  press(key::Down);
  expectCursor(1, 7);
  press(key::CtrlHome);
  EXPECT_EQ(ed.topLine(), 0);
  expectCursor(0, 0);
}

// PgDn keeps the cursor's row when a full page follows. With only 14 lines left, it moves to the
// last line instead, and a third PgDn beeps. PgUp likewise keeps row 14 until it reaches the top.
TEST_F(MemoEditorTest, PageKeysMoveFifteenLines) {
  ed.setText(thirtyLines());
  press(key::PgDn);
  EXPECT_EQ(ed.topLine(), 15);
  expectCursor(0, 0);
  EXPECT_EQ(ed.visibleLines()[0], pad("line 16"));
  press(key::PgDn);  // only 14 lines left: lands on the last one
  EXPECT_EQ(ed.topLine(), 15);
  expectCursor(14, 0);
  EXPECT_EQ(ed.handleKey(key::PgDn), R::Beep);

  press(key::PgUp);
  EXPECT_EQ(ed.topLine(), 0);
  expectCursor(14, 0);
  press(key::PgUp);
  expectCursor(0, 0);
  EXPECT_EQ(ed.handleKey(key::PgUp), R::Beep);
}

// Twenty breaks make 21 lines, so topLine is 20 - 14 = 6. Cutting 30 lines down to 20 pulls
// topLine back to 5, so the last line stays on row 14.
TEST_F(MemoEditorTest, TypingAndDeletingScroll) {
  press(key::Enter, 20);
  EXPECT_EQ(ed.topLine(), 6);
  expectCursor(14, 0);

  // Shrinking the text pulls the window back instead of leaving blank rows.
  ed.setText(thirtyLines());
  press(key::CtrlEnd);
  while (ed.lineCount() > 20) press(key::Backspace);
  EXPECT_EQ(ed.topLine(), 5);
  EXPECT_EQ(ed.cursorRow(), 14);
}

// --- Capacity -----------------------------------------------------------------------

TEST_F(MemoEditorTest, InsertingBeepsExactlyAtTheCapacity) {
  // Capacity counts bytes, and a break takes two. 5534 characters plus Enter would make 5536, so
  // it beeps, while 'b' fills the text to exactly 5535. 1845 copies of "x\r\n" are also exactly
  // 5535.
  ed.setText(std::string(5534, 'a'));
  press(key::CtrlEnd);
  EXPECT_EQ(ed.handleKey(key::Enter), R::Beep);  // a break needs two characters
  EXPECT_EQ(ed.handleKey('b'), R::Handled);
  EXPECT_EQ(ed.text().size(), 5535u);
  EXPECT_EQ(ed.handleKey('c'), R::Beep);
  EXPECT_EQ(ed.text(), std::string(5534, 'a') + "b");

  ed.setText(std::string(5533, 'a'));
  press(key::CtrlHome);
  EXPECT_EQ(ed.handleKey(key::Enter), R::Handled);
  EXPECT_EQ(ed.text().size(), 5535u);

  std::string breaks;
  for (int i = 0; i < 1845; ++i) breaks += "x\r\n";  // 5535 characters, breaks counted as two
  ed.setText(breaks);
  EXPECT_EQ(ed.handleKey('y'), R::Beep);
  EXPECT_EQ(ed.text(), breaks);
}

// In overwrite mode a character replaces one already there, so the length stays the same; at the
// end there is nothing to replace, so the key beeps.
TEST_F(MemoEditorTest, OverwritingAtTheCapacityReplacesButDoesNotAppend) {
  ed.setInsertMode(false);
  ed.setText(std::string(5535, 'a'));
  EXPECT_EQ(ed.handleKey('b'), R::Handled);
  EXPECT_EQ(ed.text(), "b" + std::string(5534, 'a'));
  press(key::CtrlEnd);
  EXPECT_EQ(ed.handleKey('c'), R::Beep);
  EXPECT_EQ(ed.text().size(), 5535u);
}

// 5630 bytes are cut to 5535, and the cut text is the baseline, so changed() stays false.
TEST_F(MemoEditorTest, TextLongerThanTheCapacityIsCut) {
  const std::string big = std::string(5530, 'a') + std::string(100, 'b');
  ed.setText(big);
  EXPECT_EQ(ed.text(), big.substr(0, 5535));
  EXPECT_FALSE(ed.changed());
}

// --- Stored text -----------------------------------------------------------------------

TEST_F(MemoEditorTest, TextReadsBackExactly) {
  using namespace std::string_literals;
  // Stray NULs, lone CRs and LFs, and high bytes must read back unchanged after setText and after
  // moving the cursor through the text.
  const std::vector<std::string> stored = {
      ""s,
      "plain"s,
      "two\r\nlines"s,
      "\r\n\r\n"s,
      "trailing blanks   "s,
      std::string(45, 'x') + "\r\n"s + std::string(90, ' '),
      "nul\0inside"s,
      std::string(100, '\0'),
      "lone\rcr"s,
      "lone\nlf"s,
      "\r\r\n"s,
      "\n\r"s,
      "ends in cr\r"s,
      "\x01\x1b\x7f\xff\xb0"s,
  };
  for (const auto& s : stored) {
    SCOPED_TRACE(::testing::PrintToString(s));
    ed.setText(s);
    EXPECT_EQ(ed.text(), s);
    EXPECT_FALSE(ed.changed());
    // Walking through the whole text changes nothing and never leaves the area.
    for (int guard = 0; guard < 300 && ed.handleKey(key::Right) == R::Handled; ++guard) {
      ASSERT_GE(ed.cursorCol(), 0);
      ASSERT_LT(ed.cursorCol(), 45);
    }
    press(key::CtrlEnd);
    while (ed.handleKey(key::Up) == R::Handled) {
    }
    EXPECT_EQ(ed.text(), s);
    for (const auto& row : ed.visibleLines()) {
      // The cast to unsigned char keeps bytes such as 0xff from counting as negative; every shown
      // character must be a printable byte.
      for (char c : row) EXPECT_GE(static_cast<unsigned char>(c), 32u);
    }
  }
}

TEST_F(MemoEditorTest, StrayControlBytesShowAsBlanksAndSurviveOtherEdits) {
  using namespace std::string_literals;
  // The literal is split after \x07 so that 'c' is not read as part of the hex escape.
  const std::string damaged = "a\0b\x07""c\rd\ne"s;
  ed.setText(damaged);
  expectRows({"a b c d e"});
  press(key::CtrlEnd);
  type("!");
  EXPECT_EQ(ed.text(), damaged + "!");
  press(key::CtrlHome);
  press(key::Right);
  // After CtrlHome and Right, the cursor is just before the NUL, so Del removes that one byte.
  press(key::Del);  // the NUL goes only when the user deletes it
  EXPECT_EQ(ed.text(), "ab\x07""c\rd\ne!"s);
}

// Removing 'x' puts the stray CR and LF side by side, and they then count as a break: the text has
// two lines and the cursor stays before the break. Backspace after it removes both bytes.
TEST_F(MemoEditorTest, DeletingBetweenStrayCrAndLfMakesALineBreak) {
  ed.setText("\rx\n");
  press(key::Right);
  press(key::Del);
  EXPECT_EQ(ed.text(), "\r\n");
  EXPECT_EQ(ed.lineCount(), 2);
  expectCursor(0, 0);  // before the new break, not inside it
  press(key::Right);
  expectCursor(1, 0);
  press(key::Backspace);
  EXPECT_EQ(ed.text(), "");
}

// changed() compares contents, not the edit history: typing a character and deleting it again
// reads as unchanged. Loading the current text with setText resets the baseline.
TEST_F(MemoEditorTest, ChangedComparesWithTheTextGiven) {
  ed.setText("abc");
  EXPECT_FALSE(ed.changed());
  type("x");
  EXPECT_TRUE(ed.changed());
  press(key::Backspace);
  EXPECT_FALSE(ed.changed());
  press(key::Enter);
  EXPECT_TRUE(ed.changed());
  ed.setText(ed.text());
  EXPECT_FALSE(ed.changed());
}

// --- Overwrite mode -------------------------------------------------------------------

TEST_F(MemoEditorTest, OverwriteReplacesButNeverEatsALineBreak) {
  // "ZZZ" replaces "cd", and the third Z is inserted before the CR instead of overwriting it.
  ed.setInsertMode(false);
  ed.setText("abcd\r\nef");
  type("XY");
  EXPECT_EQ(ed.text(), "XYcd\r\nef");
  expectCursor(0, 2);
  type("ZZZ");
  EXPECT_EQ(ed.text(), "XYZZZ\r\nef");
  expectCursor(0, 5);
}

TEST_F(MemoEditorTest, InsToggleIsReportedBack) {
  ed.setInsertMode(false);
  ed.setText("abcd");
  press(key::Ins);
  EXPECT_TRUE(ed.insertMode());
  type("XY");
  EXPECT_EQ(ed.text(), "XYabcd");
  press(key::Ins);
  EXPECT_FALSE(ed.insertMode());
  type("Z");
  EXPECT_EQ(ed.text(), "XYZbcd");
}

// --- Keys for the form ------------------------------------------------------------------

TEST_F(MemoEditorTest, KeysTheFormHandlesAreNotMine) {
  // Every key listed here is NotMine and leaves the text and the cursor (0,1) unchanged, including
  // the control codes 13 and 31 sent directly.
  ed.setText("ab\r\ncd");
  press(key::Right);
  const int keys[] = {key::Tab,    key::ShiftTab,  key::Esc,       key::CtrlEsc,   key::CtrlEnter,
                      key::F1,     key::F2,        key::F6,        key::F10,       key::CtrlPgUp,
                      key::CtrlPgDn, key::CtrlC,   key::KeypadStar, key::None,     13,
                      31,          key::Redraw,    key::KeypadNav};
  for (int k : keys) {
    EXPECT_EQ(ed.handleKey(k), R::NotMine) << "key " << k;
  }
  EXPECT_EQ(ed.text(), "ab\r\ncd");
  expectCursor(0, 1);
}

}  // namespace
}  // namespace dw
