#pragma once
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime/layout.h"
#include "common/window.h"

// A window with fields: what every menu, list, form, dialog and prompt runs on.
//
//   static const Layout kLayout = {...};   // boxes, texts, slots, fields
//   FieldWindow w(kLayout);                // opens, draws, shows every field
//   w.bind(2, TRA.DATE);                   // (or Var in the FieldSpec)
//   for (;;) {
//     w.arm({key::CtrlEnter, key::CtrlEsc, key::Tab, key::ShiftTab});
//     w.accept();                          // the user edits until a field ends
//     switch (w.field()) ... keycode() ... w.select(n) / w.update() / ...
//   }                                      // leaving the scope restores the screen
//
// accept() handles each key in this order: F1 (help), armed keys, Esc, the
// current field's own keys; any other key beeps. (The key substitution table
// has already been applied by the keyboard.) It returns when
//   1. the current field completes normally (Enter, or the key the field
//      completes on): the field is updated and the next one becomes current
//      (the last field stays current);
//   2. an armed key is pressed: the field ends at once, its value not taken,
//      no required test, and it stays current;
//   3. an anchor becomes current: it completes at once without reading a key;
//   4. Esc finds no visited input before the current field: field 1 completes
//      with key code Esc;
//   5. the rows have no filled row to rest on;
//   6. a pass (completeFromCurrent) ends.
// Afterwards keycode() holds the completing key, the armed key, Esc, 257 after
// a pass, and stays as it was when an anchor completed or the rows had
// nowhere to rest.
//
// Esc goes back to the nearest earlier field that has been current since the
// window opened (anchors never count) and editing goes on there; the edit left
// behind stays on the screen and is not taken.
//
// The fields' own keys:
//   entry   Left, Right, Home, End, Backspace, Del, Ins (insert/overwrite,
//           program-wide, overwrite at start) and the characters its picture
//           takes; Enter or Down complete it. A blank or zero required input,
//           or a number or date that does not read as one, is refused with a
//           beep and the text stays to be put right.
//   choice  arrows move the highlight (round from the last item to the
//           first), Home and End go to the ends, Enter chooses. A yes/no
//           choice also takes Space (the other item) and the first letter of
//           an item, and starts without highlight when its value is blank.
//   prompt  any key completes it.
//   rows    Up, Down, Home, End move the bar over the filled rows; Up on the
//           top row, Down on the last filled row (the bar runs to the bottom
//           row), PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn, Enter, Ins, Del,
//           Backspace and printable keys hand back. The rows stay current.
//   memo    the text editor's keys, Enter a line break, even where armed;
//           Up on the first line goes on as Up (armed, it leaves). Tab and
//           Ctrl-Enter complete it when not armed.
// Tab and Shift-Tab do nothing of their own anywhere else: armed they end the
// field, otherwise they beep.
//
// The window keeps its focus (the placement rule's field the user is on) on
// the current field: a choice's highlighted item, the bar of the rows, width
// 0 for an anchor. So a window opened from here is placed next to it.
namespace dw {

class FieldWindow : public Window {
 public:
  explicit FieldWindow(const Layout& layout);
  ~FieldWindow();

  const Layout& layout() const { return layout_; }
  int fieldCount() const { return static_cast<int>(layout_.fields.size()); }

  // The variable field n edits; shown at once.
  void bind(int n, Var var);

  // Keys that end the field editing besides the keys that end it anyway.
  // Esc is never armed; arming twice does no harm.
  void arm(int code);
  void arm(std::initializer_list<int> codes);
  void disarm(int code);
  bool armed(int code) const { return armed_.count(code) != 0; }

  // Let the user work until a field ends; returns field().
  int accept();
  // Where input last ended.
  int field() const { return lastField_; }
  // Where the next accept starts.
  int current() const { return current_; }
  // The item chosen on field n during its latest activation: 0 until Enter or
  // a pass chooses one. Armed keys and update() leave it alone.
  int choice(int n) const;
  // The item under the highlight of choice n (0: none).
  int highlighted(int n) const;
  // The user altered a field's screen value during the last accept.
  bool changed() const { return changed_; }
  bool visited(int n) const;

  // Where the next accept starts; cancels a pending pass.
  void select(int n);
  // Screen value into the variable through the picture, then shown again
  // normalised (leading blanks removed where asked). Blank becomes 0 for
  // numbers and dates; a text that is no number or date leaves the variable
  // as it was and shows it again. Choice: the highlighted item's text (blank
  // with none). Memo: the text. Anchors, prompts and rows: nothing.
  void update(int n);
  void update();
  // Variable onto the screen; an unfinished edit is dropped. A choice moves
  // its highlight to the item matching the variable.
  void display(int n);
  void display();
  // The next accept runs a pass from the current field: entries, yes/no
  // choices and memos complete unchanged (each is updated), a blank required
  // field stops the pass and editing goes on in it; the pass returns at the
  // first anchor, at the first menu (choosing its highlighted item), at the
  // first prompt, or at the last field, with key code 257. At the rows the
  // pass ends and editing goes on there.
  void completeFromCurrent();
  bool passPending() const { return passPending_; }

  // Item texts that change at run time.
  void setItemText(int n, int item, std::string_view text);
  const std::string& itemText(int n, int item) const;

  // The rows field (the window's first): bar row (1-based), filled rows
  // (rows 1..k show a record). Both repaint the bar.
  int barRow() const;
  void setBarRow(int row);
  int filledRows() const;
  void setFilledRows(int rows);

  // Display slot i (1-based): the text cut or padded to its width, aligned.
  void showSlot(int i, std::string_view text);

  // Output in window coordinates; the colour defaults to the layout's. A
  // value shown through a picture is shown as lists show it (a missing date
  // as "  /  /  ").
  void show(int r, int c, std::string_view text);
  void show(int r, int c, std::string_view text, std::uint8_t attr);
  void show(int r, int c, const Picture& picture, double value, std::uint8_t attr);
  void blank(int r, int c, int rows, int cols);
  void blank(int r, int c, int rows, int cols, std::uint8_t attr);
  // Move a rectangle's contents up (n > 0) or down (n < 0); freed rows blank.
  void scroll(int r, int c, int rows, int cols, int n, std::uint8_t attr);
  void cursorAt(int r, int c);
  void cursorOff();

 private:
  struct FieldState;

  FieldState& st(int n);
  const FieldState& st(int n) const;
  const FieldSpec& fieldSpec(int n) const;
  bool valid(int n) const { return n >= 1 && n <= fieldCount(); }
  int rowsField() const;

  std::uint8_t normalAttr(int n) const;
  std::uint8_t editAttr(int n) const;

  // Drawing.
  void drawEntry(int n, bool active);
  void drawChoice(int n, bool active);
  void drawRows(int n);
  void drawMemo(int n, bool active);
  void updateFocus();

  // accept() pieces.
  enum class Outcome { Continue, Return };
  Outcome enterCurrent();
  void leaveCurrent();
  void advance();
  Outcome completeNormally();
  Outcome runPass();
  Outcome handleKey(int code);
  Outcome escape();
  bool refusedAsRequired(int n) const;
  Outcome entryKey(int code);
  Outcome completeEntry();
  void prepareEntry(int n);
  Outcome choiceKey(int code);
  Outcome rowsKey(int code);
  Outcome memoOwnKey(int code);
  bool memoTakes(int code);
  void moveHighlight(int n, int item);
  void moveBar(int n, int row);
  void showHelpFor(int n);

  const Layout& layout_;
  std::vector<FieldState> fields_;
  std::set<int> armed_;
  int current_ = 1;
  int lastField_ = 0;
  bool passPending_ = false;
  bool changed_ = false;
  bool inAccept_ = false;
};

}  // namespace dw
