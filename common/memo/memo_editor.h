#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The text model of the expanded-explanation editor: a free text shown
// word-wrapped in a small area, edited from the keyboard. It knows nothing of
// the screen; the caller paints visibleLines() and puts the cursor at
// cursorRow()/cursorCol() inside its text area.
//
// Storage: the text is kept byte for byte as it is stored in the memo buffer
// (code page 437). A line break is the two bytes CR LF and counts as two
// characters against the capacity. Any other byte is one character: a lone
// CR, a lone LF, NUL and the other control bytes of a damaged memo show as
// blanks and stay as they are until the user deletes or overwrites them.
// So text() after setText(x) gives back x exactly, whatever x holds.
//
// Wrapping: a paragraph (text between line breaks) is cut into display lines
// of at most `width` characters, after the last blank that still fits; a
// word longer than the line is cut at the width. The cursor may stand after
// the last character of a paragraph, so a paragraph that exactly fills its
// last line continues on an empty display line where that cursor stands.
//
// Beeps: typing, Enter or overwriting past the capacity; Left at the start and
// Right at the end of the text; Backspace at the start and Del at the end;
// Down and PgDn on the last display line, PgUp on the first one. Up on the
// first display line is not a beep but LeaveUp: the form moves to the field
// above, as Up does everywhere else.
namespace dw {

class MemoEditor {
 public:
  explicit MemoEditor(int width = 45, int visibleLines = 15, std::size_t capacity = 5535);

  // The memo as stored, with the blank or NUL fill of the fixed buffer
  // already trimmed by the caller. Bytes past the capacity are dropped. The
  // cursor goes to the start of the text, and this text becomes the one that
  // changed() compares against.
  void setText(std::string_view cp437);
  // What goes back into the memo buffer.
  const std::string& text() const { return text_; }

  enum class Result {
    Handled,  // the key was used
    Beep,     // the key was refused; nothing changed
    LeaveUp,  // Up on the first display line: the caller moves to the field above
    NotMine,  // not an editing key (Tab, Esc, function keys, ...); nothing changed
  };
  Result handleKey(int code);

  // Overwrite or insert mode for typed characters. The mode is program-wide,
  // so the caller sets it before editing and reads it back after Ins.
  void setInsertMode(bool on) { insertMode_ = on; }
  bool insertMode() const { return insertMode_; }

  // Cursor within the visible area, 0-based.
  int cursorRow() const;
  int cursorCol() const;
  // First display line shown.
  int topLine() const { return top_; }
  // Number of display lines of the whole text (at least 1).
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // The visible area: `visibleLines` strings of exactly `width` characters.
  std::vector<std::string> visibleLines() const;
  // The text differs from the one last given to setText.
  bool changed() const { return text_ != original_; }

  int width() const { return width_; }
  int visibleLineCount() const { return visible_; }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Line {
    std::size_t start;  // first byte of the display line
    std::size_t end;    // one past its last byte (the CR of a break is not part of it)
    bool soft;          // wrapped: the paragraph goes on in the next display line
  };

  void layout();
  int lineOf(std::size_t pos) const;
  int lastCol(const Line& line) const;
  void placeOnLine(int line, int col);
  void rememberColumn();
  void scrollToCursor();
  bool breakAt(std::size_t pos) const;
  bool insideBreak(std::size_t pos) const;

  Result moveLeft();
  Result moveRight();
  Result moveVertical(int lines);
  Result type(unsigned char ch);
  Result newLine();
  Result erase(std::size_t pos);

  int width_;
  int visible_;
  std::size_t capacity_;
  bool insertMode_ = false;

  std::string text_;
  std::string original_;
  std::vector<Line> lines_;
  std::size_t pos_ = 0;  // cursor: byte offset, never between the CR and LF of a break
  int wantCol_ = 0;      // column Up and Down aim for, kept across short lines
  int top_ = 0;
};

}  // namespace dw
