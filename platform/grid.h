#pragma once
#include <array>
#include <cstdint>

// The screen model: 80 x 25 cells, each a code page 437 byte and a text-mode
// attribute byte (foreground low nibble, background bits 4-6, blink bit 7).
namespace dw {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Grid {
  std::array<Cell, kRows * kCols> cells{};
  // Rows and columns count from 1, as on the screen.
  Cell& at(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
  const Cell& at(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }
  bool operator==(const Grid&) const = default;
};

struct CursorState {
  bool visible = false;
  int row = 1;
  int col = 1;
  bool operator==(const CursorState&) const = default;
};

constexpr std::uint8_t attr(int fg, int bg, bool blink = false) {
  return static_cast<std::uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? 0x80 : 0));
}

}  // namespace dw
