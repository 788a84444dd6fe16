#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/picture.h"
#include "common/runtime/var.h"
#include "common/window.h"

// A window described as data: its size and place, what is drawn when it
// opens, its display slots and its fields. Positions are window rows and
// columns counted from 1; attributes are text-mode attribute bytes.
//
// A screen declares its layout once (a static const Layout) and opens a
// FieldWindow on it; the layout must outlive the window.
namespace dw {

// ---- What is drawn when the window opens, in order ----

struct BoxDraw {  // a frame; the inside is left as it is
  int row, col, rows, cols;
  Frame frame;
  std::uint8_t attr;
};
struct LineDraw {  // a horizontal line with its two end pieces
  int row, col, width;
  std::uint8_t left, middle, right;
  std::uint8_t attr;
};
struct VLineDraw {
  int row, col, height;
  std::uint8_t ch;
  std::uint8_t attr;
};
struct TextDraw {
  int row, col;
  std::string text;
  std::uint8_t attr;
};
struct FillDraw {  // a rectangle of one character
  int row, col, rows, cols;
  std::uint8_t ch;
  std::uint8_t attr;
};
struct PaintDraw {  // a painted area: the attribute changes, the characters stay
  int row, col, rows, cols;
  std::uint8_t attr;
};
// The shadow of the box at row, col, rows, cols: `width` columns down its
// right side from its second row, and the row under it from its third column.
// Only the attribute changes, so what lies beneath shows through.
struct ShadowDraw {
  int row, col, rows, cols;
  int width;
  std::uint8_t attr;
};

using Draw = std::variant<BoxDraw, LineDraw, VLineDraw, TextDraw, FillDraw, PaintDraw, ShadowDraw>;

// ---- Display slots: painted by the procedure, never visited ----

enum class Align : std::uint8_t { Left, Centre, Right };

struct SlotSpec {
  int row, col, width;
  std::uint8_t attr;
  Align align = Align::Left;
};

// ---- Fields, numbered from 1 in visiting order ----

enum class FieldKind : std::uint8_t {
  Anchor,  // zero-width input: completes as soon as it becomes current
  Entry,   // n characters, n digits or a date
  Choice,  // items at fixed places under a highlight, with an optional value slot
  Prompt,  // waits for one key
  Rows,    // the rows of a list under a selection bar
  Memo,    // a multi-line text area
};

namespace option {
enum : unsigned {
  Required = 1u << 0,              // blank or zero is refused on Enter and by a pass
  InsertMode = 1u << 1,            // typing starts in insert mode here
  OverwriteMode = 1u << 2,         // typing starts in overwrite mode here
  LeadingBlanksRemoved = 1u << 3,  // on completion the text moves left
  Capitals = 1u << 4,              // typed a-z are stored and shown as A-Z
  // While the input is edited, keys the terminal reports as keypad keys
  // (SS3 p..y and n, kitty's KP_0..KP_9 and KP_DECIMAL, its keypad
  // navigation codes) type their digit. A terminal whose keypad sends the
  // same bytes as the arrow and page keys cannot be told apart: those stay
  // navigation keys. Keypad * stays Esc. The host's own lock is never read
  // or set.
  NumLockOn = 1u << 5,
  YesNo = 1u << 6,                 // choice: a value picked between items, not a menu
};
}

struct ChoiceItem {
  int row, col;
  std::string text;
};

// The colour -1 stands for "the layout's colour" (attr) or "the same as the
// normal colour" (editAttr, highlightAttr).
struct FieldSpec {
  FieldKind kind = FieldKind::Anchor;
  int row = 1, col = 1;
  Picture picture{};  // entry; for a choice the value slot (None: no slot)
  unsigned options = 0;
  std::string help;   // help topic; empty: the window's
  int attr = -1;      // shown normally
  int editAttr = -1;  // shown while current
  // Choice: the items, their colour and the highlight's.
  std::vector<ChoiceItem> items;
  int itemAttr = -1;
  int highlightAttr = -1;
  // Prompt: its text, drawn at row, col in attr.
  std::string text;
  // Rows: `lines` rows of which the bar covers `width` columns; the bar is
  // drawn in highlightAttr over the rows' attr. Memo: `lines` x `width`.
  int lines = 0;
  int width = 0;
  std::size_t capacity = 0;  // memo: characters it holds (0: 5535)
  Var var{};                 // may also be bound at run time (FieldWindow::bind)
};

FieldSpec anchorField(int row, int col);
FieldSpec entryField(int row, int col, Picture picture, unsigned options = 0, std::string help = {},
                     int attr = -1, int editAttr = -1);
// A menu or, with option::YesNo, a value picked between its items. `valueSlot`
// shows the variable at row, col (Picture{} for none).
FieldSpec choiceField(int row, int col, Picture valueSlot, std::vector<ChoiceItem> items, int itemAttr,
                      int highlightAttr, unsigned options = 0, std::string help = {}, int attr = -1,
                      int editAttr = -1);
FieldSpec promptField(int row, int col, std::string text = {}, int attr = -1);
FieldSpec rowsField(int row, int col, int lines, int barWidth, int rowsAttr, int barAttr, std::string help = {});
FieldSpec memoField(int row, int col, int lines, int width, int attr, int editAttr, std::size_t capacity = 0,
                    std::string help = {});

struct Layout {
  int rows = kRows, cols = kCols;
  int row = 0, col = 0;  // top-left corner on the screen; 0: placed by the placement rule
  std::uint8_t attr = 0x07;
  std::string help;      // the window's help topic
  std::vector<Draw> draws;
  std::vector<SlotSpec> slots;
  std::vector<FieldSpec> fields;
};

// Draw the layout's items into an open window.
void drawLayout(Window& w, const Layout& layout);

}  // namespace dw
