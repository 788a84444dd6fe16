// The expanded explanation, opened with F6 from the assignment form: its
// window, the text going out with the form's write, the Lose Changes?
// answers and the delete mode.
#include "tests/forms/forms_fixture.h"

namespace dw::test {
namespace {

using Expand = FormsTest;

// Where the editor opens when F6 is pressed on the form input at `p` of
// `width` columns: next to it, by the placement rule.
Rect editorRect(Place p, int width) {
  const Rect form = placeWindow(Focus{}, 19, 64);
  return placeWindow(Focus{form.row + p.row - 1, form.col + p.col - 1, width}, 20, 48);
}

TEST_F(Expand, WindowCellsNextToTheInputAndBackToIt) {
  screen().fill(1, 1, 25, 80, '.', 0x1E);
  const RecPos pos = store(sample(), "First line\r\nSecond");
  readIntoBuffer(pos);
  push(backend, {key::Enter, key::Enter, key::Enter, key::Enter, key::F6, key::Esc, key::F2});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);

  const Rect rect = editorRect(kCustomer, 15);
  const WindowView e(waitAt(5).grid, rect);
  EXPECT_EQ(e.cell(1, 1), (Cell{0xC9, 0x0F}));
  EXPECT_TRUE(e.charRun(1, 2, 45, 0xCD));
  EXPECT_EQ(e.cell(1, 47), (Cell{0xBB, 0x0F}));
  EXPECT_EQ(e.cell(2, 1), (Cell{0xBA, 0x0F}));
  EXPECT_EQ(e.cell(3, 1), (Cell{0xC7, 0x0F}));
  EXPECT_TRUE(e.charRun(3, 2, 45, 0xC4));
  EXPECT_EQ(e.cell(3, 47), (Cell{0xB6, 0x0F}));
  EXPECT_EQ(e.cell(18, 47), (Cell{0xBA, 0x0F}));
  EXPECT_EQ(e.cell(19, 1), (Cell{0xC8, 0x0F}));
  EXPECT_EQ(e.cell(19, 47), (Cell{0xBC, 0x0F}));
  EXPECT_EQ(e.text(2, 7, 34), "Enter an Expanded Explanation Here");
  EXPECT_TRUE(e.attrRun(2, 2, 45, 0x0E));
  // The text area, being edited.
  EXPECT_EQ(e.text(4, 2, 12), "First line  ");
  EXPECT_EQ(e.text(5, 2, 6), "Second");
  for (int r = 4; r <= 18; ++r) EXPECT_TRUE(e.attrRun(r, 2, 45, 0x0F)) << r;
  EXPECT_TRUE(waitAt(5).cursor.visible);
  EXPECT_EQ(waitAt(5).cursor.row, rect.row + 3);
  EXPECT_EQ(waitAt(5).cursor.col, rect.col + 1);
  // Shadow down column 48 and along row 20.
  for (int r : {2, 19, 20}) EXPECT_EQ(e.attr(r, 48), 0x07) << r;
  EXPECT_EQ(e.attr(20, 3), 0x07);
  EXPECT_NE(e.attr(1, 48), 0x07);

  // Esc out of an unchanged text closes the editor; the form goes on where
  // it was, with its message line as before.
  EXPECT_TRUE(cursorOn(6, kCustomer));
  EXPECT_EQ(messageAt(6), "    Record will be Changed    ");
  EXPECT_FALSE(hasText(waitAt(6).grid, "Expanded Explanation"));
  EXPECT_EQ(ACTION, 2);
}

TEST_F(Expand, TextTypedInTheEditorIsAddedWithTheRecord) {
  push(backend, typed("070394"));
  push(backend, {key::Enter, '2', key::Enter, key::F6});
  push(backend, typed("Line one"));
  push(backend, {key::Enter});
  push(backend, typed("Line two \x82t\xE9"));
  push(backend, {key::F10, key::F10});
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_TRUE(cursorOn(backend.waits.size() - 1, kLan));
  EXPECT_EQ(ACTION, 0);
  ASSERT_EQ(storedCount(), 1);
  EXPECT_EQ(storedAt(TRACK_FILE.position()).PRIORITY, 2);
  EXPECT_EQ(other.memoText(), "Line one\r\nLine two \x82t\xE9");
  EXPECT_EQ(TRA_MEMO.trimmed(), "Line one\r\nLine two \x82t\xE9");
}

TEST_F(Expand, LoseChangesAnswersInTheEditor) {
  struct Case {
    std::vector<int> answer;
    const char* stored;
  };
  const Case cases[] = {
      {{key::F2}, "Old text"},             // the starting text is put back
      {{key::F10}, "New text"},            // kept
      {{'n', key::F10}, "New text"},       // back to the text, then kept
  };
  for (const Case& c : cases) {
    backend.waits.clear();
    const RecPos pos = store(sample(), "Old text");
    readIntoBuffer(pos);
    push(backend, {key::F6});
    push(backend, typed("New "));
    push(backend, {key::F2});
    push(backend, c.answer);
    push(backend, {key::F10});  // the form saves
    runForm(2);
    EXPECT_EQ(backend.pendingKeys(), 0u) << c.stored;
    EXPECT_TRUE(hasText(waitAt(6).grid, "Lose Changes?"));
    EXPECT_TRUE(cursorOn(backend.waits.size() - 1, kDate));
    EXPECT_EQ(ACTION, 0);
    ASSERT_TRUE(other.get(pos));
    EXPECT_EQ(other.memoText(), c.stored);
  }
}

TEST_F(Expand, EditingTheExplanationCountsAsAChangeOfTheForm) {
  const RecPos pos = store(sample(), "Old");
  readIntoBuffer(pos);
  push(backend, {key::F6, 'X', key::F10, key::F2, key::F2});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_TRUE(hasText(waitAt(4).grid, "Lose Changes?"));
  EXPECT_EQ(ACTION, 2);
  ASSERT_TRUE(other.get(pos));
  EXPECT_EQ(other.memoText(), "Old");
}

TEST_F(Expand, WhileDeletingTheTextIsOnlyShown) {
  const RecPos pos = store(sample(), "Keep me");
  readIntoBuffer(pos);
  push(backend, {key::F6, 'x', key::Up, key::Enter, key::Esc});
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(backend.beeps(), 2);

  const Rect rect = editorRect(Place{17, 59}, 0);
  const WindowView e(waitAt(1).grid, rect);
  EXPECT_EQ(e.text(4, 2, 7), "Keep me");
  EXPECT_TRUE(e.attrRun(4, 2, 45, 0x17));
  EXPECT_FALSE(waitAt(1).cursor.visible);
  // Back in the form, which still asks before it deletes; Esc leaves.
  EXPECT_EQ(messageAt(4), "     Press Enter to Delete    ");
  EXPECT_FALSE(hasText(waitAt(4).grid, "Expanded Explanation"));
  EXPECT_EQ(ACTION, 3);
  ASSERT_TRUE(other.get(pos));
  EXPECT_EQ(other.memoText(), "Keep me");
}

}  // namespace
}  // namespace dw::test
