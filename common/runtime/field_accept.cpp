// The user's side of a FieldWindow: accept() and the keys of each field kind.
#include <algorithm>

#include "common/help_window.h"
#include "common/runtime/field_state.h"
#include "common/runtime/field_window.h"
#include "common/screen.h"
#include "platform/keys.h"

namespace dw {
namespace {

// True for an empty text as well as an all-blank one.
bool blankText(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// Only ASCII a-z are changed; every other code passes through as it is.
char upper(int c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }

// Keys that never reach the memo's text: they steer the form around it.
bool steeringKey(int code) {
  // Steering keys are never offered to MemoEditor::handleKey, so armed keys, Esc and memoOwnKey
  // still see them.
  return code == key::Esc || code == key::Tab || code == key::ShiftTab || code == key::CtrlEnter ||
         code == key::CtrlEsc || key::isFunctionKey(code);
}

}  // namespace

// Returns the number of the field that ended the activation (lastField_), or 0 when the window has
// no fields. The Leave guard resets inAccept_ and switches num lock off on every way out. A
// pending Ctrl-Enter pass (completeFromCurrent) runs in place of entering the current field. Keys
// are read one at a time until a handler returns something other than Continue.
int FieldWindow::accept() {
  if (fieldCount() == 0) return 0;
  Screen& scr = screen();
  struct Leave {
    bool& inAccept;
    ~Leave() {
      inAccept = false;
      screen().setNumLock(false);
    }
  } leave{inAccept_};
  inAccept_ = true;
  changed_ = false;
  if (!valid(current_)) current_ = 1;

  Outcome outcome;
  if (passPending_) {
    passPending_ = false;
    outcome = runPass();
  } else {
    outcome = enterCurrent();
  }
  while (outcome == Outcome::Continue) {
    const FieldSpec& f = fieldSpec(current_);
    // Num lock is on only while waiting for a key in an entry field with NumLockOn, and it is
    // switched off before the key is handled.
    scr.setNumLock(f.kind == FieldKind::Entry && (f.options & option::NumLockOn));
    const int code = scr.readKey();
    scr.setNumLock(false);
    outcome = handleKey(code);
  }
  return lastField_;
}

// F1, then armed keys, then Esc, then the field's own keys. The memo is the
// one field that keeps its editing keys even when they are armed (Up inside
// a long text must move the cursor, not leave the field).
FieldWindow::Outcome FieldWindow::handleKey(int code) {
  // F1 is checked first, so even a memo never receives it.
  if (code == key::F1) {
    showHelpFor(current_);
    return Outcome::Continue;
  }
  const FieldSpec& f = fieldSpec(current_);
  // The memo sees the key before the armed check; only keys it does not take can end the
  // activation as armed keys.
  if (f.kind == FieldKind::Memo && memoTakes(code)) return Outcome::Continue;
  // An armed key leaves the field without advancing, so the same field is entered again on the
  // next accept.
  if (armed(code)) {
    lastField_ = current_;
    leaveCurrent();
    return Outcome::Return;
  }
  if (code == key::Esc) return escape();
  switch (f.kind) {
    case FieldKind::Entry: return entryKey(code);
    case FieldKind::Choice: return choiceKey(code);
    case FieldKind::Prompt: return completeNormally();
    case FieldKind::Rows: return rowsKey(code);
    case FieldKind::Memo: return memoOwnKey(code);
    // An anchor never waits for keys (enterCurrent returns past it), so it falls through to
    // Return.
    case FieldKind::Anchor: break;
  }
  return Outcome::Return;
}

// ---- Becoming current, leaving, completing ----

FieldWindow::Outcome FieldWindow::enterCurrent() {
  // Every kind except the anchor is marked visited; escape() goes back only to visited fields.
  const int n = current_;
  const FieldSpec& f = fieldSpec(n);
  FieldState& s = st(n);
  Screen& scr = screen();
  if (f.kind != FieldKind::Anchor) s.visited = true;
  switch (f.kind) {
    // An anchor only marks a stopping point: it reports itself as lastField_ and passes the turn
    // to the next field.
    case FieldKind::Anchor:
      lastField_ = n;
      advance();
      return Outcome::Return;
    case FieldKind::Entry:
      if (f.options & option::InsertMode) scr.setInsertMode(true);
      else if (f.options & option::OverwriteMode) scr.setInsertMode(false);
      // The cursor is saved so leaveCurrent can restore it. `entered` keeps the text as shown, so
      // leaving without an edit puts it back even after prepareEntry has moved it.
      s.cursorBefore = scr.cursor();
      s.entered = s.entry.text();
      prepareEntry(n);
      break;
    case FieldKind::Choice:
      // Cleared so choice() reports only what was chosen in this activation.
      s.chosen = 0;
      drawChoice(n, true);
      break;
    case FieldKind::Prompt: break;
    case FieldKind::Rows:
      // Rows with nothing filled hand control straight back, and the list decides what to do.
      if (s.filled == 0) {
        lastField_ = n;
        return Outcome::Return;
      }
      // A bar below the filled rows goes back to the first row.
      if (s.bar > s.filled) s.bar = 1;
      drawRows(n);
      break;
    case FieldKind::Memo:
      s.cursorBefore = scr.cursor();
      s.memo->setInsertMode(scr.insertMode());
      drawMemo(n, true);
      break;
  }
  updateFocus();
  return Outcome::Continue;
}

// Editing starts in the first column; a number or date is moved there and
// the first character typed replaces it. An unfinished edit is taken up as it
// was left, cursor and all.
void FieldWindow::prepareEntry(int n) {
  FieldState& s = st(n);
  // An edited text is left with its cursor as the user left it. Otherwise a number is moved to the
  // first column and marked fresh: "  123" becomes "123  ", and the first digit typed replaces it.
  if (!s.edited) {
    if (fieldSpec(n).picture.numeric()) {
      s.entry.removeLeadingBlanks();
      s.entry.setFresh(true);
    }
    s.entry.setCursor(0);
  }
  drawEntry(n, true);
}

void FieldWindow::leaveCurrent() {
  const int n = current_;
  FieldState& s = st(n);
  switch (fieldSpec(n).kind) {
    case FieldKind::Entry:
      // An unedited entry gets back its text from entry time, undoing the shift made by
      // prepareEntry. An edited but untaken text stays, to be taken up again.
      if (!s.edited) s.entry.reset(s.entered, fieldSpec(n).picture.width);
      drawEntry(n, false);
      screen().setCursor(s.cursorBefore);
      break;
    case FieldKind::Memo:
      drawMemo(n, false);
      screen().setCursor(s.cursorBefore);
      break;
    case FieldKind::Choice: drawChoice(n, false); break;
    case FieldKind::Anchor:
    case FieldKind::Prompt:
    case FieldKind::Rows: break;
  }
}

void FieldWindow::advance() {
  // At the last field current_ stays put, so the next accept enters it again.
  if (current_ < fieldCount()) ++current_;
  updateFocus();
}

FieldWindow::Outcome FieldWindow::completeNormally() {
  lastField_ = current_;
  leaveCurrent();
  advance();
  return Outcome::Return;
}

// Only fields with the Required option are checked. A number, date or time that reads as 0, or
// does not read at all (value_or), counts as empty, so a required number field refuses 0.
bool FieldWindow::refusedAsRequired(int n) const {
  const FieldSpec& f = fieldSpec(n);
  if (!(f.options & option::Required)) return false;
  const FieldState& s = st(n);
  switch (f.kind) {
    case FieldKind::Entry:
      if (f.picture.kind == PictureKind::Text) return blankText(s.entry.text());
      return parseEntryValue(f.picture, s.entry.text()).value_or(0.0) == 0.0;
    case FieldKind::Choice: return s.highlight == 0;
    case FieldKind::Memo: return blankText(s.memo->text());
    default: return false;
  }
}

// ---- The Ctrl-Enter pass ----

FieldWindow::Outcome FieldWindow::runPass() {
  // Walks forward from the current field without waiting for keys, taking each value through
  // update.
  Screen& scr = screen();
  for (;;) {
    const int n = current_;
    const FieldSpec& f = fieldSpec(n);
    FieldState& s = st(n);
    if (f.kind != FieldKind::Anchor) s.visited = true;
    // A choice without YesNo counts as a menu: the pass takes its highlighted item as chosen and
    // stops there.
    const bool menu = f.kind == FieldKind::Choice && !(f.options & option::YesNo);
    if (f.kind == FieldKind::Anchor || f.kind == FieldKind::Prompt || menu) {
      if (menu) {
        s.chosen = s.highlight;
        update(n);
      }
      lastField_ = n;
      advance();
      // Enter is set as the screen's key code, so the caller sees the pass end as if Enter had
      // been pressed.
      scr.setKeycode(key::Enter);
      return Outcome::Return;
    }
    // Rows stop the pass and become current, so the user works in the list.
    if (f.kind == FieldKind::Rows) return enterCurrent();

    update(n);
    // A required field left empty stops the pass with a beep, and the user is put in that field to
    // fill it.
    if (refusedAsRequired(n)) {
      scr.beep();
      return enterCurrent();
    }
    // After the last field has been taken, the pass ends with that field as lastField_.
    if (n == fieldCount()) {
      lastField_ = n;
      updateFocus();
      scr.setKeycode(key::Enter);
      return Outcome::Return;
    }
    ++current_;
  }
}

// ---- Esc ----

FieldWindow::Outcome FieldWindow::escape() {
  // Goes back to the nearest earlier field that was visited.
  for (int m = current_ - 1; m >= 1; --m) {
    if (fieldSpec(m).kind != FieldKind::Anchor && st(m).visited) {
      leaveCurrent();
      current_ = m;
      return enterCurrent();
    }
  }
  // With no earlier visited field, Esc ends the activation reporting field 1, and current_ moves
  // to field 2 (or stays at 1 when there is only one field).
  leaveCurrent();
  lastField_ = 1;
  current_ = 1;
  advance();
  return Outcome::Return;
}

// ---- Entry ----

FieldWindow::Outcome FieldWindow::entryKey(int code) {
  const int n = current_;
  const FieldSpec& f = fieldSpec(n);
  FieldState& s = st(n);
  Screen& scr = screen();
  if (code == key::Ins) {
    // Ins toggles the screen's insert mode, which the next typed character uses.
    scr.setInsertMode(!scr.insertMode());
    return Outcome::Continue;
  }
  if (code == key::Enter || code == key::Down) return completeEntry();

  // A Changed result can leave the text as it was (overtyping a character with itself), so
  // `edited` and changed_ are set only when the text really differs.
  const std::string before = s.entry.text();
  switch (s.entry.handleKey(code, f.picture, f.options & option::Capitals, scr.insertMode())) {
    case EntryBuffer::Result::Changed:
      if (s.entry.text() != before) {
        s.edited = true;
        changed_ = true;
      }
      drawEntry(n, true);
      break;
    case EntryBuffer::Result::Moved: drawEntry(n, true); break;
    case EntryBuffer::Result::Refused:
    // Keys the buffer refuses or does not know both beep and keep the field current.
    case EntryBuffer::Result::NotMine: scr.beep(); break;
  }
  return Outcome::Continue;
}

// Enter takes the value. A number or date that does not read as one is
// refused like a blank required input: the typed text stays to be put right.
FieldWindow::Outcome FieldWindow::completeEntry() {
  const int n = current_;
  const FieldSpec& f = fieldSpec(n);
  FieldState& s = st(n);
  // A blank text reads as 0 and passes here, so a blank number field is caught only by
  // refusedAsRequired.
  if (f.picture.kind != PictureKind::Text && !parseEntryValue(f.picture, s.entry.text())) {
    screen().beep();
    return Outcome::Continue;
  }
  update(n);
  // The taken text becomes the text to restore, so a later leave without an edit keeps it.
  s.entered = s.entry.text();
  if (refusedAsRequired(n)) {
    screen().beep();
    // update cleared `edited`, so prepareEntry makes the number fresh again and puts the cursor at
    // 0.
    prepareEntry(n);
    return Outcome::Continue;
  }
  return completeNormally();
}

// ---- Choice ----

FieldWindow::Outcome FieldWindow::choiceKey(int code) {
  const int n = current_;
  const FieldSpec& f = fieldSpec(n);
  FieldState& s = st(n);
  const int count = static_cast<int>(s.items.size());
  const bool yesNo = f.options & option::YesNo;
  const int hl = s.highlight;
  // Wrapping: with 3 items, next after 3 is 1 and prev before 1 is 3; with no highlight (0), next
  // is 1 and prev is the last item.
  const int next = hl >= count ? 1 : hl + 1;
  const int prev = hl <= 1 ? count : hl - 1;

  // Enter is taken even when there are no items, and then the chosen item is 0.
  if (code == key::Enter) {
    s.chosen = s.highlight;
    update(n);
    return completeNormally();
  }
  if (count == 0) {
    screen().beep();
    return Outcome::Continue;
  }
  switch (code) {
    case key::Up:
    case key::Left: moveHighlight(n, prev); return Outcome::Continue;
    case key::Down:
    case key::Right: moveHighlight(n, next); return Outcome::Continue;
    case key::Home: moveHighlight(n, 1); return Outcome::Continue;
    case key::End: moveHighlight(n, count); return Outcome::Continue;
    default: break;
  }
  if (yesNo && code == ' ') {
    moveHighlight(n, next);
    return Outcome::Continue;
  }
  // Any other character jumps to the first item whose first non-blank letter matches, ignoring
  // case: 'y' finds " Yes".
  if (yesNo && key::isPrintable(code) && code != ' ') {
    for (int i = 1; i <= count; ++i) {
      const std::string& t = s.items[static_cast<std::size_t>(i - 1)];
      const std::size_t first = t.find_first_not_of(' ');
      if (first != std::string::npos && upper(t[first]) == upper(code)) {
        moveHighlight(n, i);
        return Outcome::Continue;
      }
    }
  }
  screen().beep();
  return Outcome::Continue;
}

void FieldWindow::moveHighlight(int n, int item) {
  FieldState& s = st(n);
  // Moving to the highlighted item again draws nothing and does not mark the window changed.
  if (item == s.highlight) return;
  s.highlight = item;
  changed_ = true;
  drawChoice(n, true);
  updateFocus();
}

// ---- Rows ----

FieldWindow::Outcome FieldWindow::rowsKey(int code) {
  const int n = current_;
  FieldState& s = st(n);
  const int lines = fieldSpec(n).lines;
  switch (code) {
    case key::Up:
      // At the top row, Up falls through and goes back to the list, which can scroll.
      if (s.bar > 1) {
        moveBar(n, s.bar - 1);
        return Outcome::Continue;
      }
      break;
    case key::Down:
      if (s.bar < s.filled) {
        moveBar(n, s.bar + 1);
        return Outcome::Continue;
      }
      // No filled row below: the bar runs to the bottom row and the list
      // gets the Down (there it finds no further record).
      moveBar(n, lines);
      break;
    case key::Home: moveBar(n, 1); return Outcome::Continue;
    case key::End: moveBar(n, s.filled); return Outcome::Continue;
    case key::PgUp:
    case key::PgDn:
    case key::CtrlPgUp:
    case key::CtrlPgDn:
    case key::Enter:
    case key::Ins:
    case key::Del:
    case key::Backspace: break;
    default:
      // Printable keys and the list keys above go back to the list; any other key beeps here.
      if (!key::isPrintable(code)) {
        screen().beep();
        return Outcome::Continue;
      }
  }
  // The rows hand the key back and stay current: the list re-enters them.
  lastField_ = n;
  return Outcome::Return;
}

void FieldWindow::moveBar(int n, int row) {
  FieldState& s = st(n);
  // A field with 0 lines still clamps to row 1.
  s.bar = std::clamp(row, 1, std::max(1, fieldSpec(n).lines));
  drawRows(n);
  updateFocus();
}

// ---- Memo ----

// Offers the key to the text; true when the text used it (or refused it).
bool FieldWindow::memoTakes(int code) {
  if (steeringKey(code)) return false;
  const int n = current_;
  FieldState& s = st(n);
  Screen& scr = screen();
  const std::string before = s.memo->text();
  // The memo can switch its insert mode itself, so the screen's mode is set to match after every
  // key.
  const MemoEditor::Result r = s.memo->handleKey(code);
  scr.setInsertMode(s.memo->insertMode());
  switch (r) {
    case MemoEditor::Result::Handled:
      if (s.memo->text() != before) changed_ = true;
      drawMemo(n, true);
      return true;
    // A refused key is consumed with a beep; it is not passed on to the armed keys.
    case MemoEditor::Result::Beep: scr.beep(); return true;
    case MemoEditor::Result::LeaveUp:
    // LeaveUp and NotMine go on to the armed keys, Esc and memoOwnKey; an Up that is not armed
    // beeps there.
    case MemoEditor::Result::NotMine: break;
  }
  return false;
}

FieldWindow::Outcome FieldWindow::memoOwnKey(int code) {
  // Tab or Ctrl-Enter takes the memo text into its variable and moves on.
  if (code == key::Tab || code == key::CtrlEnter) {
    update(current_);
    return completeNormally();
  }
  screen().beep();
  return Outcome::Continue;
}

// ---- Help ----

void FieldWindow::showHelpFor(int n) {
  // The field's own topic comes first, then the layout's; with neither, F1 only beeps.
  const std::string& topic = fieldSpec(n).help.empty() ? layout_.help : fieldSpec(n).help;
  if (topic.empty()) {
    screen().beep();
    return;
  }
  showHelp(topic);
}

}  // namespace dw
