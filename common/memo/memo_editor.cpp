#include "common/memo/memo_editor.h"

#include <algorithm>

#include "platform/keys.h"

namespace dw {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

}  // namespace

MemoEditor::MemoEditor(int width, int visibleLines, std::size_t capacity)
    : width_(std::max(width, 1)), visible_(std::max(visibleLines, 1)), capacity_(capacity) {
  layout();
}

void MemoEditor::setText(std::string_view cp437) {
  text_.assign(cp437.substr(0, std::min(cp437.size(), capacity_)));
  original_ = text_;
  pos_ = 0;
  wantCol_ = 0;
  top_ = 0;
  layout();
}

bool MemoEditor::breakAt(std::size_t pos) const {
  return pos + 1 < text_.size() && text_[pos] == CR && text_[pos + 1] == LF;
}

bool MemoEditor::insideBreak(std::size_t pos) const {
  return pos > 0 && breakAt(pos - 1);
}

// Cuts every paragraph into display lines. Run after each change: the text is
// small enough that a full pass costs nothing next to a keystroke.
void MemoEditor::layout() {
  lines_.clear();
  const std::size_t w = static_cast<std::size_t>(width_);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < text_.size() && !breakAt(end)) ++end;

    std::size_t s = start;
    // A line of exactly `width` characters still wraps: the cursor behind its
    // last character needs a cell, and that cell is on the next line.
    while (end - s >= w) {
      std::size_t cut = s + w;
      for (std::size_t b = s + w; b > s; --b) {
        if (text_[b - 1] == ' ') {
          cut = b;
          break;
        }
      }
      lines_.push_back({s, cut, true});
      s = cut;
    }
    lines_.push_back({s, end, false});

    if (end >= text_.size()) break;
    start = end + 2;
  }
}

// Line starts strictly increase, and a position at a soft cut belongs to the
// line that starts there, so the cursor's line is the last one starting at or
// before it.
int MemoEditor::lineOf(std::size_t pos) const {
  auto it = std::upper_bound(lines_.begin(), lines_.end(), pos,
                             [](std::size_t p, const Line& l) { return p < l.start; });
  return static_cast<int>(it - lines_.begin()) - 1;
}

int MemoEditor::lastCol(const Line& line) const {
  const int len = static_cast<int>(line.end - line.start);
  return line.soft ? len - 1 : len;
}

void MemoEditor::placeOnLine(int line, int col) {
  const Line& l = lines_[static_cast<std::size_t>(line)];
  pos_ = l.start + static_cast<std::size_t>(std::clamp(col, 0, lastCol(l)));
}

void MemoEditor::rememberColumn() { wantCol_ = cursorCol(); }

void MemoEditor::scrollToCursor() {
  const int line = lineOf(pos_);
  // No blank space under the text while there is text above the window.
  top_ = std::min(top_, std::max(0, lineCount() - visible_));
  if (line < top_) top_ = line;
  if (line >= top_ + visible_) top_ = line - visible_ + 1;
}

int MemoEditor::cursorRow() const { return lineOf(pos_) - top_; }

int MemoEditor::cursorCol() const {
  return static_cast<int>(pos_ - lines_[static_cast<std::size_t>(lineOf(pos_))].start);
}

std::vector<std::string> MemoEditor::visibleLines() const {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(visible_));
  for (int i = 0; i < visible_; ++i) {
    std::string row(static_cast<std::size_t>(width_), ' ');
    const int n = top_ + i;
    if (n < lineCount()) {
      const Line& l = lines_[static_cast<std::size_t>(n)];
      for (std::size_t p = l.start; p < l.end; ++p) {
        const unsigned char ch = static_cast<unsigned char>(text_[p]);
        row[p - l.start] = ch < 32 ? ' ' : static_cast<char>(ch);
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

MemoEditor::Result MemoEditor::moveLeft() {
  if (pos_ == 0) return Result::Beep;
  pos_ -= insideBreak(pos_ - 1) ? 2 : 1;
  rememberColumn();
  return Result::Handled;
}

MemoEditor::Result MemoEditor::moveRight() {
  if (pos_ >= text_.size()) return Result::Beep;
  pos_ += breakAt(pos_) ? 2 : 1;
  rememberColumn();
  return Result::Handled;
}

MemoEditor::Result MemoEditor::moveVertical(int lines) {
  const int line = lineOf(pos_);
  const int target = std::clamp(line + lines, 0, lineCount() - 1);
  if (target == line) return Result::Beep;
  placeOnLine(target, wantCol_);
  return Result::Handled;
}

MemoEditor::Result MemoEditor::type(unsigned char ch) {
  // Overwriting at the end of a paragraph or of the text adds the character:
  // a line break is never typed over.
  const bool replace = !insertMode_ && pos_ < text_.size() && !breakAt(pos_);
  if (replace) {
    text_[pos_] = static_cast<char>(ch);
  } else {
    if (text_.size() + 1 > capacity_) return Result::Beep;
    text_.insert(pos_, 1, static_cast<char>(ch));
  }
  ++pos_;
  layout();
  rememberColumn();
  return Result::Handled;
}

MemoEditor::Result MemoEditor::newLine() {
  if (text_.size() + 2 > capacity_) return Result::Beep;
  text_.insert(pos_, "\r\n");
  pos_ += 2;
  layout();
  rememberColumn();
  return Result::Handled;
}

// Removes the character at `pos` (both bytes of a line break) and leaves the
// cursor there.
MemoEditor::Result MemoEditor::erase(std::size_t pos) {
  text_.erase(pos, breakAt(pos) ? 2 : 1);
  pos_ = pos;
  // Taking out the byte between a stray CR and a stray LF makes them a line
  // break; the cursor must not end up inside it.
  if (insideBreak(pos_)) --pos_;
  layout();
  rememberColumn();
  return Result::Handled;
}

MemoEditor::Result MemoEditor::handleKey(int code) {
  Result r = Result::NotMine;
  switch (code) {
    case key::Left: r = moveLeft(); break;
    case key::Right: r = moveRight(); break;
    case key::Up:
      r = lineOf(pos_) == 0 ? Result::LeaveUp : moveVertical(-1);
      break;
    case key::Down: r = moveVertical(1); break;
    case key::PgUp: {
      r = moveVertical(-visible_);
      if (r == Result::Handled) top_ = std::max(0, top_ - visible_);
      break;
    }
    case key::PgDn: {
      r = moveVertical(visible_);
      if (r == Result::Handled) top_ += visible_;
      break;
    }
    case key::Home:
      placeOnLine(lineOf(pos_), 0);
      rememberColumn();
      r = Result::Handled;
      break;
    case key::End: {
      const int line = lineOf(pos_);
      placeOnLine(line, lastCol(lines_[static_cast<std::size_t>(line)]));
      rememberColumn();
      r = Result::Handled;
      break;
    }
    case key::CtrlHome:
      pos_ = 0;
      rememberColumn();
      r = Result::Handled;
      break;
    case key::CtrlEnd:
      pos_ = text_.size();
      rememberColumn();
      r = Result::Handled;
      break;
    case key::Enter: r = newLine(); break;
    case key::Backspace:
      if (pos_ == 0) {
        r = Result::Beep;
      } else {
        r = erase(pos_ - (insideBreak(pos_ - 1) ? 2 : 1));
      }
      break;
    case key::Del: r = pos_ >= text_.size() ? Result::Beep : erase(pos_); break;
    case key::Ins:
      insertMode_ = !insertMode_;
      r = Result::Handled;
      break;
    default:
      if (key::isPrintable(code)) r = type(static_cast<unsigned char>(code));
      break;
  }
  if (r == Result::Handled) scrollToCursor();
  return r;
}

}  // namespace dw
