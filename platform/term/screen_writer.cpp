/*
 * Compares the model grid with a shadow copy of the last frame and emits only the runs of changed
 * cells, each opened by one cursor move, with an SGR only where the attribute changes, then
 * places, shows or hides the cursor. The shadow is replaced after every frame, so each frame's
 * bytes assume the previous frame's bytes reached the terminal. Also lays out the centred notice
 * shown when the terminal is too small.
 */
#include "platform/term/screen_writer.h"

#include <algorithm>
#include <vector>

#include "platform/term/cp437.h"

namespace dw::term {

void appendCursorPosition(std::string& out, int row, int col) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(col);
  out += 'H';
}

std::string ScreenWriter::frame(const Grid& grid, const CursorState& cursor) {
  std::string out;
  const bool full = !valid_;
  // An invalid shadow means the terminal's content is unknown, so attributes are reset, the screen
  // is cleared and every cell counts as changed.
  if (full) out += "\x1b[0m\x1b[2J";
  bool drew = false;
  for (int row = 1; row <= kRows; ++row) {
    int col = 1;
    while (col <= kCols) {
      if (!full && grid.at(row, col) == shadow_.at(row, col)) {
        ++col;
        continue;
      }
      appendCursorPosition(out, row, col);
      // -1 matches no attribute, so each run begins with a full SGR even when the previous run
      // ended with the same attribute.
      int lastAttr = -1;
      for (; col <= kCols && (full || grid.at(row, col) != shadow_.at(row, col)); ++col) {
        const Cell& c = grid.at(row, col);
        if (c.attr != lastAttr) {
          appendSgr(out, c.attr, depth_);
          lastAttr = c.attr;
        }
        out += cp437Utf8(c.ch);
      }
      drew = true;
    }
  }

  // The cursor goes where the model wants it only once the cells are drawn.
  const int row = std::clamp(cursor.row, 1, kRows);
  const int col = std::clamp(cursor.col, 1, kCols);
  if (cursor.visible) {
    // Drawing cells moves the terminal's cursor, so any drawn run forces a fresh cursor position.
    if (full || drew || !shadowCursor_.visible || row != shadowCursor_.row ||
        col != shadowCursor_.col) {
      appendCursorPosition(out, row, col);
    }
    if (full || !shadowCursor_.visible) out += "\x1b[?25h";
  } else if (full || shadowCursor_.visible) {
    out += "\x1b[?25l";
  }

  shadow_ = grid;
  shadowCursor_ = {cursor.visible, row, col};
  valid_ = true;
  return out;
}

std::string tooSmallScreen(int cols, int rows) {
  std::string out = "\x1b[0m\x1b[?25l\x1b[2J";
  if (cols < 1 || rows < 1) return out;
  const std::string text = "Deskwatch needs a terminal of at least 80 x 25; this one is " +
                           std::to_string(cols) + " x " + std::to_string(rows) +
                           ". Enlarge it to go on, or press Ctrl-C to quit.";
  // Word-wrap to the width; a word longer than the width is cut.
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    // With width 5, a 12-letter word yields two 5-letter lines, and its last 2 letters continue as
    // an ordinary word.
    while (static_cast<int>(word.size()) > cols) {
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, cols));
      word.erase(0, cols);
    }
    if (word.empty()) continue;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));

  const int shown = std::min<int>(rows, static_cast<int>(lines.size()));
  // Centres the lines vertically; lines beyond the screen height are dropped.
  const int top = (rows - shown) / 2 + 1;
  for (int i = 0; i < shown; ++i) {
    const int width = static_cast<int>(lines[i].size());
    appendCursorPosition(out, top + i, (cols - width) / 2 + 1);
    out += lines[i];
  }
  return out;
}

}  // namespace dw::term
