/*
 * Works out where windows open on the 80 x 25 screen and draws into them in window coordinates.
 * Opening a Window copies the cells under its rectangle, the cursor and the colours, and pushes
 * the window on the screen's stack, whose top gives the focus for the next window placed by the
 * rule. The destructor writes the copy back and pops the window, so overlapping windows restore
 * correctly only when closed in the reverse order of opening. Every drawing call clips each cell
 * to the window before it touches the screen.
 */
#include "common/window.h"

#include <algorithm>

#include "common/cp437.h"
#include "common/screen.h"

namespace dw {

Rect placeWindow(const Focus& focus, int rows, int cols) {
  Rect r;
  r.rows = rows;
  r.cols = cols;
  // A window of full height or taller always starts on row 1.
  if (rows >= kRows) {
    r.row = 1;
  } else if (focus.row + rows <= kRows) {
    // Below the field: with focus row 10 and 8 rows, 10 + 8 = 18 <= 25, so the window takes rows
    // 11..18.
    r.row = focus.row + 1;
  } else if (rows <= focus.row - 1) {
    // With focus row 20 and 8 rows, 28 > 25 but 8 <= 19, so the window starts at row 12 and covers
    // rows 12..19.
    r.row = focus.row - rows;  // ends on the row above the field
  } else {
    // With 24 rows at focus row 12, neither side fits, so the window starts at (25 - 24) / 2 + 1 =
    // 1.
    r.row = (kRows - rows) / 2 + 1;
  }
  int c = std::clamp(focus.col, 1, kCols);
  int k = std::max(0, std::min(focus.width, kCols - c + 1));  // width cut at the edge
  // At column 10 with width 20, a 30-column window fits: 10 + 20 + 29 = 59 <= 80, so it starts at
  // column 30.
  if (c + k + cols - 1 <= kCols) {
    r.col = c + k;
  } else if (cols > c) {
    r.col = (kCols - cols) / 2 + 1;
  } else {
    r.col = c - cols + 1;  // ends on the field's column
  }
  // Only a window wider than 80 columns gets here below 1; for 90 columns, (80 - 90) / 2 + 1 = -4
  // becomes 1.
  if (r.col < 1) r.col = 1;
  return r;
}

Rect windowRect(int row, int col, int rows, int cols) {
  // A fixed window goes through the same rule with R = row - 1, C = col, K = 0.
  if (row > 0 && col > 0) return placeWindow(Focus{row - 1, col, 0}, rows, cols);
  Window* beneath = screen().topWindow();
  // With no window beneath, the default focus (1, 1, width 0) puts a 10-row window at row 2,
  // column 1.
  return placeWindow(beneath ? beneath->focus() : Focus{}, rows, cols);
}

Window::Window(int row, int col, int rows, int cols) : rect_(windowRect(row, col, rows, cols)) { open(); }

Window::Window(int rows, int cols) : rect_(windowRect(0, 0, rows, cols)) { open(); }

Window::Window(const Rect& placed) : rect_(placed) { open(); }

void Window::open() {
  Screen& s = screen();
  saved_.reserve(static_cast<std::size_t>(rect_.rows * rect_.cols));
  for (int r = 0; r < rect_.rows; ++r)
    for (int c = 0; c < rect_.cols; ++c) {
      int sr = rect_.row + r, sc = rect_.col + c;
      // Cells past the screen edge are saved as blank cells and skipped on restore, so saved_
      // keeps one entry per window cell.
      saved_.push_back(sr <= kRows && sc <= kCols ? s.grid().at(sr, sc) : Cell{});
    }
  savedCursor_ = s.cursor();
  savedColors_ = s.colors();
  // Until setFocus is called, windows placed above this one are placed relative to its top-left
  // corner.
  focus_ = Focus{rect_.row, rect_.col, 0};
  s.pushWindow(this);
}

Window::~Window() {
  Screen& s = screen();
  std::size_t i = 0;
  for (int r = 0; r < rect_.rows; ++r)
    for (int c = 0; c < rect_.cols; ++c, ++i) {
      int sr = rect_.row + r, sc = rect_.col + c;
      if (sr <= kRows && sc <= kCols) s.grid().at(sr, sc) = saved_[i];
    }
  s.setCursor(savedCursor_);
  // The saved byte is split back into foreground (low 4 bits) and background (bits 4 to 6); bit 7
  // is not passed on.
  s.setColors(savedColors_ & 0x0F, (savedColors_ >> 4) & 0x07);
  s.popWindow(this);
}

void Window::put(int r, int c, std::uint8_t ch, std::uint8_t a) {
  if (inside(r, c)) screen().put(absRow(r), absCol(c), ch, a);
}

void Window::text(int r, int c, std::string_view t, std::uint8_t a) {
  for (std::size_t i = 0; i < t.size(); ++i) put(r, c + static_cast<int>(i), static_cast<std::uint8_t>(t[i]), a);
}

void Window::paint(int r, int c, int rows, int cols, std::uint8_t a) {
  for (int i = r; i < r + rows; ++i)
    for (int j = c; j < c + cols; ++j)
      if (inside(i, j)) screen().grid().at(absRow(i), absCol(j)).attr = a;
}

void Window::fill(int r, int c, int rows, int cols, std::uint8_t ch, std::uint8_t a) {
  for (int i = r; i < r + rows; ++i)
    for (int j = c; j < c + cols; ++j) put(i, j, ch, a);
}

void Window::hline(int r, int c, int width, std::uint8_t left, std::uint8_t middle, std::uint8_t right,
                   std::uint8_t a) {
  if (width <= 0) return;
  put(r, c, left, a);
  for (int j = c + 1; j < c + width - 1; ++j) put(r, j, middle, a);
  // A width of 1 draws only the left piece.
  if (width > 1) put(r, c + width - 1, right, a);
}

void Window::vline(int r, int c, int height, std::uint8_t ch, std::uint8_t a) {
  for (int i = r; i < r + height; ++i) put(i, c, ch, a);
}

void Window::box(int r, int c, int rows, int cols, Frame frame, std::uint8_t a) {
  using namespace cp437;
  bool dbl = frame == Frame::Double;
  hline(r, c, cols, dbl ? DblTopLeft : TopLeft, dbl ? DblHorizontal : Horizontal, dbl ? DblTopRight : TopRight, a);
  hline(r + rows - 1, c, cols, dbl ? DblBottomLeft : BottomLeft, dbl ? DblHorizontal : Horizontal,
        dbl ? DblBottomRight : BottomRight, a);
  // With fewer than 3 rows the sides have no height and draw nothing; with 1 row the bottom line
  // overwrites the top one.
  vline(r + 1, c, rows - 2, dbl ? DblVertical : Vertical, a);
  vline(r + 1, c + cols - 1, rows - 2, dbl ? DblVertical : Vertical, a);
}

}  // namespace dw
