/*
 * Builds a FieldSpec for each kind of field and replays a layout's draw items onto a window. Each
 * builder starts from a default FieldSpec and sets only the members its kind reads, so the rest
 * keep their defaults, such as -1 for "the layout's colour". drawLayout walks the layout's draw
 * list front to back and sends each variant to the matching Window call through a visitor.
 */
#include "common/runtime/layout.h"

#include <utility>


namespace dw {

FieldSpec anchorField(int row, int col) {
  FieldSpec f;
  f.kind = FieldKind::Anchor;
  f.row = row;
  f.col = col;
  return f;
}

FieldSpec entryField(int row, int col, Picture picture, unsigned options, std::string help, int attr,
                     int editAttr) {
  FieldSpec f;
  f.kind = FieldKind::Entry;
  f.row = row;
  f.col = col;
  f.picture = picture;
  f.options = options;
  f.help = std::move(help);
  f.attr = attr;
  f.editAttr = editAttr;
  return f;
}

FieldSpec choiceField(int row, int col, Picture valueSlot, std::vector<ChoiceItem> items, int itemAttr,
                      int highlightAttr, unsigned options, std::string help, int attr, int editAttr) {
  FieldSpec f;
  f.kind = FieldKind::Choice;
  f.row = row;
  f.col = col;
  f.picture = valueSlot;
  f.items = std::move(items);
  f.itemAttr = itemAttr;
  f.highlightAttr = highlightAttr;
  f.options = options;
  f.help = std::move(help);
  f.attr = attr;
  f.editAttr = editAttr;
  return f;
}

FieldSpec promptField(int row, int col, std::string text, int attr) {
  FieldSpec f;
  f.kind = FieldKind::Prompt;
  f.row = row;
  f.col = col;
  f.text = std::move(text);
  f.attr = attr;
  return f;
}

// The bar width is kept in `width` and the bar colour in `highlightAttr`, so these members mean
// something different here than they do for memos and choices.
FieldSpec rowsField(int row, int col, int lines, int barWidth, int rowsAttr, int barAttr, std::string help) {
  FieldSpec f;
  f.kind = FieldKind::Rows;
  f.row = row;
  f.col = col;
  f.lines = lines;
  f.width = barWidth;
  f.attr = rowsAttr;
  f.highlightAttr = barAttr;
  f.help = std::move(help);
  return f;
}

FieldSpec memoField(int row, int col, int lines, int width, int attr, int editAttr, std::size_t capacity,
                    std::string help) {
  FieldSpec f;
  f.kind = FieldKind::Memo;
  f.row = row;
  f.col = col;
  f.lines = lines;
  f.width = width;
  f.attr = attr;
  f.editAttr = editAttr;
  f.capacity = capacity;
  f.help = std::move(help);
  return f;
}

namespace {

struct Drawer {
  Window& w;
  void operator()(const BoxDraw& d) const { w.box(d.row, d.col, d.rows, d.cols, d.frame, d.attr); }
  void operator()(const LineDraw& d) const { w.hline(d.row, d.col, d.width, d.left, d.middle, d.right, d.attr); }
  void operator()(const VLineDraw& d) const { w.vline(d.row, d.col, d.height, d.ch, d.attr); }
  void operator()(const TextDraw& d) const { w.text(d.row, d.col, d.text, d.attr); }
  void operator()(const FillDraw& d) const { w.fill(d.row, d.col, d.rows, d.cols, d.ch, d.attr); }
  void operator()(const PaintDraw& d) const { w.paint(d.row, d.col, d.rows, d.cols, d.attr); }
  // Only attributes change. For a box at row 2, col 3, with 5 rows and 10 cols, and width 2, the
  // first paint covers rows 3 to 7 at cols 13 and 14. The second covers row 7, just under the box,
  // at cols 5 to 12.
  void operator()(const ShadowDraw& d) const {
    w.paint(d.row + 1, d.col + d.cols, d.rows, d.width, d.attr);
    w.paint(d.row + d.rows, d.col + 2, 1, d.cols - 2, d.attr);
  }
};

}  // namespace

void drawLayout(Window& w, const Layout& layout) {
  // Items are drawn in list order, so a later item overwrites an earlier one where they overlap.
  for (const Draw& d : layout.draws) std::visit(Drawer{w}, d);
}

}  // namespace dw
