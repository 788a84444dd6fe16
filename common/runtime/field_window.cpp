/*
 * Draws a Layout's fields into its window and keeps one FieldState per field in fields_, reached
 * by 1-based numbers through st() and fieldSpec(). display() copies bound variables into what is
 * shown, and update() copies what was entered back into them; accept() and its key handlers move
 * between fields through these. The bar and filled-row calls act on the first Rows field that
 * rowsField() finds. updateFocus() recomputes the focus rectangle after anything that changes the
 * current field, the highlight or the bar.
 */
#include "common/runtime/field_window.h"

#include <algorithm>

#include "common/runtime/field_state.h"
#include "common/screen.h"
#include "platform/keys.h"

namespace dw {
namespace {

// Attribute used for the highlighted item and the rows bar when a field's highlightAttr is
// negative.
constexpr std::uint8_t kDefaultHighlight = 0x70;
// Capacity given to a memo whose FieldSpec capacity is 0.
constexpr std::size_t kDefaultMemoCapacity = 5535;

// Drops trailing blanks and NUL characters.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Only blanks are dropped at the front; NULs go only at the end, through trimRight.
std::string_view trimBoth(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trimRight(s);
}

bool isBlank(std::string_view s) { return trimBoth(s).empty(); }

}  // namespace

FieldWindow::FieldWindow(const Layout& layout)
    : Window(windowRect(layout.row, layout.col, layout.rows, layout.cols)), layout_(layout) {
  // The layout is drawn first, so the field texts painted by display() lie on top of it.
  drawLayout(*this, layout_);
  fields_.resize(layout_.fields.size());
  for (int n = 1; n <= fieldCount(); ++n) {
    const FieldSpec& f = fieldSpec(n);
    FieldState& s = st(n);
    s.var = f.var;
    // An entry starts as blanks of its picture width; every other kind gets an empty buffer.
    s.entry.reset("", f.kind == FieldKind::Entry ? f.picture.width : 0);
    for (const ChoiceItem& item : f.items) s.items.push_back(item.text);
    if (f.kind == FieldKind::Memo)
      s.memo = std::make_unique<MemoEditor>(f.width, f.lines, f.capacity ? f.capacity : kDefaultMemoCapacity);
  }
  display();
  updateFocus();
}

FieldWindow::~FieldWindow() = default;

// `n` is 1-based and not checked here; callers check valid(n) first.
FieldWindow::FieldState& FieldWindow::st(int n) { return fields_[static_cast<std::size_t>(n - 1)]; }
const FieldWindow::FieldState& FieldWindow::st(int n) const { return fields_[static_cast<std::size_t>(n - 1)]; }
const FieldSpec& FieldWindow::fieldSpec(int n) const { return layout_.fields[static_cast<std::size_t>(n - 1)]; }

// A negative field attribute means the layout's attribute; a negative edit attribute means the
// normal one.
std::uint8_t FieldWindow::normalAttr(int n) const {
  const int a = fieldSpec(n).attr;
  return a < 0 ? layout_.attr : static_cast<std::uint8_t>(a);
}

std::uint8_t FieldWindow::editAttr(int n) const {
  const int a = fieldSpec(n).editAttr;
  return a < 0 ? normalAttr(n) : static_cast<std::uint8_t>(a);
}

// The first Rows field, or 0 when there is none.
int FieldWindow::rowsField() const {
  for (int n = 1; n <= fieldCount(); ++n)
    if (fieldSpec(n).kind == FieldKind::Rows) return n;
  return 0;
}

void FieldWindow::bind(int n, Var var) {
  if (!valid(n)) return;
  st(n).var = var;
  // Redisplaying replaces whatever was typed with the new variable's value.
  display(n);
}

void FieldWindow::arm(int code) {
  // Esc is never armed, so it always reaches escape().
  if (code != key::Esc) armed_.insert(code);
}

void FieldWindow::arm(std::initializer_list<int> codes) {
  for (int c : codes) arm(c);
}

void FieldWindow::disarm(int code) { armed_.erase(code); }

int FieldWindow::choice(int n) const { return valid(n) ? st(n).chosen : 0; }
int FieldWindow::highlighted(int n) const { return valid(n) ? st(n).highlight : 0; }
bool FieldWindow::visited(int n) const { return valid(n) && st(n).visited; }

void FieldWindow::select(int n) {
  if (!valid(n)) return;
  // Selecting a field cancels a pending Ctrl-Enter pass.
  current_ = n;
  passPending_ = false;
  updateFocus();
}

void FieldWindow::completeFromCurrent() { passPending_ = true; }

// ---- Values ----

std::string entryTextOf(const FieldSpec& f, const Var& var) {
  // A text picture shows a text variable as text; anything else goes through formatValue, where a
  // missing date is blank, as in entry fields.
  if (f.picture.kind == PictureKind::Text && var.kind() != Var::Kind::Number)
    return formatText(var.text(), f.picture.width);
  return formatValue(f.picture, var.number());
}

std::optional<double> parseEntryValue(const Picture& p, std::string_view text) {
  switch (p.kind) {
    case PictureKind::Digits: return parseDigits(text);
    // Dates are read with the century window around the local clock's year.
    case PictureKind::Date: return parseDate(text);
    case PictureKind::Time: return parseTime(text);
    default: return std::nullopt;
  }
}

void FieldWindow::update(int n) {
  if (!valid(n)) return;
  const FieldSpec& f = fieldSpec(n);
  FieldState& s = st(n);
  switch (f.kind) {
    case FieldKind::Entry: {
      // The text is stored as it is typed, then read back from the variable, so the field shows
      // what the variable kept. An unbound field keeps its text.
      if (f.picture.kind == PictureKind::Text) {
        if (f.options & option::LeadingBlanksRemoved) s.entry.removeLeadingBlanks();
        if (s.var.bound()) s.var.setText(s.entry.text());
        s.entry.reset(s.var.bound() ? entryTextOf(f, s.var) : s.entry.text(), f.picture.width);
      } else if (s.var.bound() && !s.edited && trimBoth(s.entry.text()) == trimBoth(entryTextOf(f, s.var))) {
        // Not typed into, the text still names the value the variable holds
        // (perhaps moved to the first column for editing); reading it back
        // would put a date outside the two-digit-year window into the wrong
        // century.
        s.entry.reset(entryTextOf(f, s.var), f.picture.width);
      } else {
        // An unreadable text leaves the variable unchanged, and a bound field then shows the
        // variable's value again. Typing 7/3/94 into a bound date stores its day number, and the
        // field shows " 7/03/94".
        std::optional<double> v = parseEntryValue(f.picture, s.entry.text());
        if (v && s.var.bound()) s.var.setNumber(*v);
        if (s.var.bound()) s.entry.reset(entryTextOf(f, s.var), f.picture.width);
        else if (v) s.entry.reset(formatValue(f.picture, *v), f.picture.width);
      }
      s.edited = false;
      drawEntry(n, false);
      break;
    }
    case FieldKind::Choice:
      // The variable gets the highlighted item's text, or an empty text when nothing is
      // highlighted.
      s.var.setText(s.highlight > 0 ? s.items[static_cast<std::size_t>(s.highlight - 1)] : std::string());
      drawChoice(n, false);
      break;
    case FieldKind::Memo:
      // The trailing blanks of the stored text are ignored, so a memo that is only padded
      // differently is not written.
      if (s.var.bound() && trimRight(s.var.text()) != s.memo->text()) s.var.setText(s.memo->text());
      break;
    case FieldKind::Anchor:
    case FieldKind::Prompt:
    case FieldKind::Rows: break;
  }
}

void FieldWindow::update() {
  for (int n = 1; n <= fieldCount(); ++n) update(n);
}

void FieldWindow::display(int n) {
  if (!valid(n)) return;
  const FieldSpec& f = fieldSpec(n);
  FieldState& s = st(n);
  switch (f.kind) {
    case FieldKind::Entry:
      // An unbound entry keeps its text, but any edit mark is dropped.
      if (s.var.bound()) s.entry.reset(entryTextOf(f, s.var), f.picture.width);
      s.edited = false;
      drawEntry(n, false);
      break;
    case FieldKind::Choice: {
      int match = 0;
      const std::string stored = s.var.text();
      // An item matches when both are equal with outer blanks trimmed: a variable holding "Yes "
      // highlights " Yes".
      if (s.var.bound() && !isBlank(stored)) {
        const std::string_view value = trimBoth(stored);
        for (std::size_t i = 0; i < s.items.size() && !match; ++i)
          if (trimBoth(s.items[i]) == value) match = static_cast<int>(i) + 1;
      }
      // With no match, a yes/no choice shows nothing highlighted, and other choices keep their
      // highlight or start on item 1.
      if (match) s.highlight = match;
      else if (f.options & option::YesNo) s.highlight = 0;
      else if (s.highlight == 0 && !s.items.empty()) s.highlight = 1;
      drawChoice(n, false);
      break;
    }
    case FieldKind::Prompt:
      if (!f.text.empty()) text(f.row, f.col, f.text, normalAttr(n));
      break;
    case FieldKind::Rows: drawRows(n); break;
    case FieldKind::Memo:
      if (s.var.bound()) s.memo->setText(trimRight(s.var.text()));
      drawMemo(n, false);
      break;
    case FieldKind::Anchor: break;
  }
  if (n == current_) updateFocus();
}

void FieldWindow::display() {
  for (int n = 1; n <= fieldCount(); ++n) display(n);
}

// ---- Choice items, rows, slots ----

void FieldWindow::setItemText(int n, int item, std::string_view t) {
  if (!valid(n) || fieldSpec(n).kind != FieldKind::Choice) return;
  FieldState& s = st(n);
  if (item < 1 || item > static_cast<int>(s.items.size())) return;
  const ChoiceItem& place = fieldSpec(n).items[static_cast<std::size_t>(item - 1)];
  std::string& old = s.items[static_cast<std::size_t>(item - 1)];
  const int itemAttr = fieldSpec(n).itemAttr < 0 ? layout_.attr : fieldSpec(n).itemAttr;
  // The old text is blanked at its own length first, so a shorter new text leaves no tail on the
  // screen.
  fill(place.row, place.col, 1, static_cast<int>(old.size()), ' ', static_cast<std::uint8_t>(itemAttr));
  old = std::string(t);
  // The item is drawn active only while accept() runs in this field.
  drawChoice(n, inAccept_ && n == current_);
}

const std::string& FieldWindow::itemText(int n, int item) const {
  // Out-of-range requests return a static empty string, so the returned reference stays valid.
  static const std::string kNone;
  if (!valid(n) || item < 1 || item > static_cast<int>(st(n).items.size())) return kNone;
  return st(n).items[static_cast<std::size_t>(item - 1)];
}

int FieldWindow::barRow() const {
  const int n = rowsField();
  return n ? st(n).bar : 0;
}

void FieldWindow::setBarRow(int row) {
  const int n = rowsField();
  if (!n) return;
  st(n).bar = std::clamp(row, 1, std::max(1, fieldSpec(n).lines));
  drawRows(n);
  if (n == current_) updateFocus();
}

int FieldWindow::filledRows() const {
  const int n = rowsField();
  return n ? st(n).filled : 0;
}

void FieldWindow::setFilledRows(int rows) {
  const int n = rowsField();
  if (!n) return;
  // Filled rows are kept within 0..lines; drawRows shows the bar only when at least one row is
  // filled.
  st(n).filled = std::clamp(rows, 0, fieldSpec(n).lines);
  drawRows(n);
}

void FieldWindow::showSlot(int i, std::string_view t) {
  if (i < 1 || i > static_cast<int>(layout_.slots.size())) return;
  const SlotSpec& s = layout_.slots[static_cast<std::size_t>(i - 1)];
  // Left keeps the text with its blanks, Centre trims it on the right, and Right trims it on both
  // sides; the result is then cut to the width.
  std::string_view shown = s.align == Align::Left ? t : s.align == Align::Centre ? trimRight(t) : trimBoth(t);
  shown = shown.substr(0, static_cast<std::size_t>(std::max(0, s.width)));
  int pad = s.width - static_cast<int>(shown.size());
  // Centring as everywhere in the system: the extra blank of an odd split
  // goes in front.
  int left = s.align == Align::Centre ? (pad + 1) / 2 : s.align == Align::Right ? pad : 0;
  text(s.row, s.col, std::string(static_cast<std::size_t>(left), ' ') + std::string(shown) +
                         std::string(static_cast<std::size_t>(pad - left), ' '),
       s.attr);
}

// ---- Output in window coordinates ----

void FieldWindow::show(int r, int c, std::string_view t) { text(r, c, t, layout_.attr); }
void FieldWindow::show(int r, int c, std::string_view t, std::uint8_t a) { text(r, c, t, a); }
void FieldWindow::show(int r, int c, const Picture& p, double value, std::uint8_t a) {
  // Shown, not edited: a missing date keeps its slashes, as lists show it.
  text(r, c, p.kind == PictureKind::Date ? formatDate(value) : formatValue(p, value), a);
}
void FieldWindow::blank(int r, int c, int rows, int cols) { fill(r, c, rows, cols, ' ', layout_.attr); }
void FieldWindow::blank(int r, int c, int rows, int cols, std::uint8_t a) { fill(r, c, rows, cols, ' ', a); }

void FieldWindow::scroll(int r, int c, int rows, int cols, int n, std::uint8_t a) {
  // Clip to the window so a scroll never touches what lies beside it.
  const int r0 = std::max(r, 1), c0 = std::max(c, 1);
  const int r1 = std::min(r + rows - 1, this->rows()), c1 = std::min(c + cols - 1, this->cols());
  if (r1 < r0 || c1 < c0) return;
  screen().scroll(absRow(r0), absCol(c0), r1 - r0 + 1, c1 - c0 + 1, n, a);
}

void FieldWindow::cursorAt(int r, int c) { screen().cursorAt(absRow(r), absCol(c)); }
void FieldWindow::cursorOff() { screen().cursorOff(); }

// ---- Drawing fields ----

void FieldWindow::drawEntry(int n, bool active) {
  const FieldSpec& f = fieldSpec(n);
  const FieldState& s = st(n);
  text(f.row, f.col, s.entry.text(), active ? editAttr(n) : normalAttr(n));
  // The screen cursor goes to the buffer's cursor column, which is one past the last character
  // when it sits at the end.
  if (active) cursorAt(f.row, f.col + s.entry.cursor());
}

void FieldWindow::drawChoice(int n, bool active) {
  const FieldSpec& f = fieldSpec(n);
  const FieldState& s = st(n);
  // A choice with a picture width also shows its variable's text at the field's own position.
  if (f.picture.width > 0)
    text(f.row, f.col, formatText(s.var.bound() ? s.var.text() : std::string(), f.picture.width),
         active ? editAttr(n) : normalAttr(n));
  const auto itemAttr = static_cast<std::uint8_t>(f.itemAttr < 0 ? layout_.attr : f.itemAttr);
  const auto hlAttr = static_cast<std::uint8_t>(f.highlightAttr < 0 ? kDefaultHighlight : f.highlightAttr);
  // Items are drawn only while both the texts and the places in the layout last.
  for (std::size_t i = 0; i < s.items.size() && i < f.items.size(); ++i)
    text(f.items[i].row, f.items[i].col, s.items[i], static_cast<int>(i) + 1 == s.highlight ? hlAttr : itemAttr);
}

void FieldWindow::drawRows(int n) {
  const FieldSpec& f = fieldSpec(n);
  const FieldState& s = st(n);
  // Only attributes are painted; the row texts come from what the list writes. The bar row gets
  // the highlight only when some row is filled.
  paint(f.row, f.col, f.lines, f.width, normalAttr(n));
  if (s.filled > 0 && s.bar >= 1 && s.bar <= f.lines)
    paint(f.row + s.bar - 1, f.col, 1, f.width,
          static_cast<std::uint8_t>(f.highlightAttr < 0 ? kDefaultHighlight : f.highlightAttr));
}

void FieldWindow::drawMemo(int n, bool active) {
  const FieldSpec& f = fieldSpec(n);
  const FieldState& s = st(n);
  const std::vector<std::string> lines = s.memo->visibleLines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    text(f.row + static_cast<int>(i), f.col, lines[i], active ? editAttr(n) : normalAttr(n));
  // The cursor goes where the memo editor reports it, relative to the field's first row and
  // column.
  if (active) cursorAt(f.row + s.memo->cursorRow(), f.col + s.memo->cursorCol());
}

void FieldWindow::updateFocus() {
  if (!valid(current_)) return;
  const FieldSpec& f = fieldSpec(current_);
  const FieldState& s = st(current_);
  Focus focus{absRow(f.row), absCol(f.col), 0};
  switch (f.kind) {
    case FieldKind::Anchor: break;
    case FieldKind::Entry: focus.width = f.picture.width; break;
    case FieldKind::Choice:
      // With no highlighted item, a choice falls back on its own position and picture width.
      if (s.highlight > 0 && s.highlight <= static_cast<int>(f.items.size())) {
        const ChoiceItem& item = f.items[static_cast<std::size_t>(s.highlight - 1)];
        focus = Focus{absRow(item.row), absCol(item.col),
                      static_cast<int>(s.items[static_cast<std::size_t>(s.highlight - 1)].size())};
      } else {
        focus.width = f.picture.width;
      }
      break;
    case FieldKind::Prompt: focus.width = static_cast<int>(f.text.size()); break;
    case FieldKind::Rows: focus = Focus{absRow(f.row + s.bar - 1), absCol(f.col), f.width}; break;
    case FieldKind::Memo: focus.width = f.width; break;
  }
  setFocus(focus);
}

}  // namespace dw
