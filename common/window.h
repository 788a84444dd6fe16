#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/grid.h"

// A window: a rectangle of the screen that a procedure owns while it runs.
// Opening saves the cells beneath (and the cursor); destroying restores them,
// so every way out of a procedure puts the screen back.
namespace dw {

struct Rect {
  int row = 1;
  int col = 1;
  int rows = kRows;
  int cols = kCols;
};

// Where the user is, as the placement rule sees it: row and column of the
// field the user was on and its width.
struct Focus {
  int row = 1;
  int col = 1;
  int width = 0;
};

// The placement rule for windows without a fixed position (and, with the
// focus of a fixed window, for fixed ones): below the field if it fits,
// else above it, else centred; right of it if it fits, else centred or
// ending on its column.
Rect placeWindow(const Focus& focus, int rows, int cols);

// Where a window opens: with row and col above 0 at that fixed place,
// otherwise by the placement rule relative to the window beneath.
Rect windowRect(int row, int col, int rows, int cols);

enum class Frame { Single, Double };

class Window {
 public:
  // A window at a fixed position.
  Window(int row, int col, int rows, int cols);
  // A window placed by the placement rule relative to the window beneath.
  Window(int rows, int cols);
  // A window at a rectangle already worked out (see windowRect).
  explicit Window(const Rect& placed);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const Rect& rect() const { return rect_; }
  int top() const { return rect_.row; }
  int left() const { return rect_.col; }
  int rows() const { return rect_.rows; }
  int cols() const { return rect_.cols; }
  // Window-relative (1-based) to screen coordinates.
  int absRow(int r) const { return rect_.row + r - 1; }
  int absCol(int c) const { return rect_.col + c - 1; }

  // Drawing, in window coordinates, clipped to the window.
  void text(int r, int c, std::string_view cp437Text, std::uint8_t attr);
  void put(int r, int c, std::uint8_t ch, std::uint8_t attr);
  void paint(int r, int c, int rows, int cols, std::uint8_t attr);
  void fill(int r, int c, int rows, int cols, std::uint8_t ch, std::uint8_t attr);
  void box(int r, int c, int rows, int cols, Frame frame, std::uint8_t attr);
  // A horizontal line across columns c..c+width-1 with the given end pieces.
  void hline(int r, int c, int width, std::uint8_t left, std::uint8_t middle, std::uint8_t right,
             std::uint8_t attr);
  void vline(int r, int c, int height, std::uint8_t ch, std::uint8_t attr);

  // The field the user is on in this window, in screen coordinates; windows
  // opened on top of this one are placed relative to it.
  void setFocus(const Focus& f) { focus_ = f; }
  const Focus& focus() const { return focus_; }

 private:
  void open();
  bool inside(int r, int c) const { return r >= 1 && r <= rect_.rows && c >= 1 && c <= rect_.cols; }

  Rect rect_;
  Focus focus_;
  std::vector<Cell> saved_;
  CursorState savedCursor_;
  std::uint8_t savedColors_ = 0x07;
};

}  // namespace dw
