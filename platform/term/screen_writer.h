#pragma once
#include <string>

#include "platform/grid.h"
#include "platform/term/sgr.h"

// Turns the screen model into terminal output. The writer remembers what it
// last sent (a shadow grid and cursor) and sends only the cells that differ,
// so a one-character change costs one cursor move, one SGR and one glyph.
namespace dw::term {

class ScreenWriter {
 public:
  // The bytes that take the terminal from the last frame to this one: for each
  // run of changed cells a cursor position, full SGRs and UTF-8 glyphs, then
  // the cursor. Empty when nothing changed. Never contains a raw byte below
  // 0x20 (other than the ESC of a sequence) or 0x7F.
  std::string frame(const Grid& grid, const CursorState& cursor);

  // Forget the shadow: the next frame clears the terminal (which also blanks
  // any margin beyond 80 x 25) and paints every cell.
  void invalidate() { valid_ = false; }

  // How colours are sent from the next frame on (a full one).
  void setColourDepth(ColourDepth depth) {
    depth_ = depth;
    valid_ = false;
  }
  ColourDepth colourDepth() const { return depth_; }

 private:
  ColourDepth depth_ = ColourDepth::Palette;
  Grid shadow_;
  CursorState shadowCursor_;
  bool valid_ = false;
};

// The screen shown while the terminal is smaller than 80 x 25: a blank
// screen with a word-wrapped, centred request to enlarge it.
std::string tooSmallScreen(int cols, int rows);

// Cursor position sequence (rows and columns from 1).
void appendCursorPosition(std::string& out, int row, int col);

}  // namespace dw::term
