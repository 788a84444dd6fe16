/*
 * Holds the single screen: a cell grid, a cursor, the current colours, a queue of raw keys, a key
 * substitution table and a bottom-row notice. Drawing calls change only the grid, clipped to the
 * screen, and flush hands the grid and cursor to the backend. Keys come first from the waiting
 * queue, then from the backend. Each raw key is resolved by mapping keypad codes according to Num
 * Lock and then applying the substitution table. Peeking and waiting push raw keys onto the queue
 * without consuming them, so the next readKey returns them.
 */
#include "common/screen.h"

#include <algorithm>
#include <cstdlib>

#include "platform/keys.h"

namespace dw {

Screen& screen() {
  static Screen instance;
  return instance;
}

// Raw keys queued from the previous backend are dropped.
void Screen::setBackend(Backend* backend) {
  backend_ = backend;
  waiting_.clear();
}

void Screen::setColors(int fg, int bg) { colors_ = attr(fg, bg); }

// Positions off the screen are ignored, so callers may draw partly outside it.
void Screen::put(int row, int col, std::uint8_t ch, std::uint8_t a) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  grid_.at(row, col) = Cell{ch, a};
}

void Screen::write(int row, int col, std::string_view text) { write(row, col, text, colors_); }

void Screen::write(int row, int col, std::string_view text, std::uint8_t a) {
  for (std::size_t i = 0; i < text.size(); ++i)
    put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), a);
}

void Screen::paint(int row, int col, int rows, int cols, std::uint8_t a) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c)
      if (r >= 1 && r <= kRows && c >= 1 && c <= kCols) grid_.at(r, c).attr = a;
}

void Screen::fill(int row, int col, int rows, int cols, std::uint8_t ch, std::uint8_t a) {
  for (int r = row; r < row + rows; ++r)
    for (int c = col; c < col + cols; ++c) put(r, c, ch, a);
}

void Screen::blank(int row, int col, int rows, int cols) { fill(row, col, rows, cols, ' ', colors_); }

void Screen::blankAll() { blank(1, 1, kRows, kCols); }

// When the shift is as tall as the rectangle or taller, nothing survives and the whole area is
// blanked.
void Screen::scroll(int row, int col, int rows, int cols, int n, std::uint8_t a) {
  if (n == 0 || rows <= 0 || cols <= 0) return;
  if (std::abs(n) >= rows) {
    fill(row, col, rows, cols, ' ', a);
    return;
  }
  auto copyRow = [&](int from, int to) {
    for (int c = col; c < col + cols; ++c)
      if (c >= 1 && c <= kCols && from >= 1 && from <= kRows && to >= 1 && to <= kRows)
        grid_.at(to, c) = grid_.at(from, c);
  };
  if (n > 0) {
    // With 5 rows and n = 2, the top three rows take the contents of the rows two below, and the
    // bottom two rows are blanked.
    for (int r = row; r < row + rows - n; ++r) copyRow(r + n, r);
    fill(row + rows - n, col, n, cols, ' ', a);
  } else {
    int m = -n;
    // Copying from the bottom up reads each source row before it is overwritten.
    for (int r = row + rows - 1; r >= row + m; --r) copyRow(r - m, r);
    fill(row, col, m, cols, ' ', a);
  }
}

void Screen::cursorOff() { cursor_.visible = false; }

void Screen::cursorAt(int row, int col) {
  cursor_.visible = true;
  cursor_.row = std::clamp(row, 1, kRows);
  cursor_.col = std::clamp(col, 1, kCols);
}

void Screen::flush() {
  if (backend_) backend_->present(grid_, cursor_);
}

// Keypad navigation codes become digits with Num Lock on, or navigation keys with it off.
// Substitution applies to the mapped code, and a key that maps to None is never substituted.
int Screen::resolve(int raw) const {
  int code = raw;
  if (code >= key::KeypadNav && code <= key::KeypadNavLast)
    code = numLock_ ? key::keypadDigit(code) : key::keypadNavigation(code);
  return code == key::None ? key::None : substitute(code);
}

// The next raw key from the backend, repainting on the backend's request.
int Screen::nextRaw(int timeoutMs) {
  if (!backend_) return key::None;
  for (;;) {
    int raw = backend_->readKey(timeoutMs);
    if (raw == key::Redraw) {
      backend_->present(grid_, cursor_);
      continue;
    }
    if (raw == key::Quit) {
      // Without a quit step, Quit is ignored. A Quit arriving while the step runs, through a
      // nested key read, beeps and is ignored.
      if (quitting_ || !quitStep_) {
        if (quitting_) beep();
        continue;
      }
      quitting_ = true;
      const int next = quitStep_();
      quitting_ = false;
      // When the step returns None, the screen is repainted to take its question away and reading
      // goes on.
      if (next != key::None) return next;
      backend_->present(grid_, cursor_);  // without the question
      continue;
    }
    return raw;
  }
}

int Screen::readKey() {
  clearNotice();
  for (;;) {
    int raw;
    if (!waiting_.empty()) {
      raw = waiting_.front();
      waiting_.pop_front();
    } else {
      // The screen is flushed only before blocking on the backend, so the user sees the latest
      // state while a key is awaited.
      flush();
      raw = nextRaw(-1);
    }
    int code = resolve(raw);
    if (code == key::None) continue;  // e.g. keypad 5 with Num Lock off
    lastKey_ = code;
    return code;
  }
}

bool Screen::keyWaiting() { return peekKey() != key::None; }

bool Screen::waitForKey(int timeoutMs) {
  clearNotice();
  if (peekKey() != key::None) return true;
  flush();
  int raw = nextRaw(timeoutMs);
  if (raw == key::None) return false;
  // The raw key stays queued for readKey. A key that resolves to None is still queued, but the
  // result is false and readKey later skips it.
  waiting_.push_back(raw);
  return resolve(raw) != key::None;
}

int Screen::peekKey() {
  while (true) {
    if (waiting_.empty()) {
      int raw = nextRaw(0);
      if (raw == key::None) return key::None;
      waiting_.push_back(raw);
    }
    int code = resolve(waiting_.front());
    if (code != key::None) return code;
    // Queued keys that resolve to None are discarded, so the head of the queue is always a real
    // key.
    waiting_.pop_front();
  }
}

void Screen::substituteKey(int from, int to) { substitutions_[from] = to; }
void Screen::removeSubstitution(int from) { substitutions_.erase(from); }

int Screen::substitute(int code) const {
  auto it = substitutions_.find(code);
  return it == substitutions_.end() ? code : it->second;
}

void Screen::beep(int hz, int centiseconds) {
  if (backend_) backend_->beep(hz, centiseconds);
}

void Screen::suspendTerminal() {
  flush();
  if (backend_) backend_->suspend();
}

void Screen::resumeTerminal() {
  if (backend_) backend_->resume();
  flush();
}

void Screen::shutdown() {
  if (backend_) backend_->shutdown();
}

void Screen::waiting(std::string_view text, std::chrono::milliseconds after) {
  const auto now = std::chrono::steady_clock::now();
  if (!waitingSince_) waitingSince_ = now;
  // The notice appears once, when the first call of this wait is at least `after` old. clearNotice
  // restarts the timing.
  if (noticeShown_ || now - *waitingSince_ < after) return;
  for (int c = 1; c <= kCols; ++c) underNotice_[static_cast<std::size_t>(c - 1)] = grid_.at(kRows, c);
  const std::size_t n = std::min<std::size_t>(text.size(), kCols);
  // Leftover columns are split with the extra one on the left: 5 spare columns give 3 blanks
  // before the text and 2 after.
  const std::size_t lead = (kCols - n + 1) / 2;
  for (std::size_t i = 0; i < kCols; ++i) {
    const bool inText = i >= lead && i < lead + n;
    notice_[i] = Cell{static_cast<std::uint8_t>(inText ? text[i - lead] : ' '), colors_};
    grid_.at(kRows, static_cast<int>(i) + 1) = notice_[i];
  }
  noticeShown_ = true;
  flush();
}

bool Screen::escapeTypedWhileWaiting() {
  // Every pending raw key is drained into the queue first. If any of them resolves to Esc or
  // Ctrl-Esc, the whole queue is dropped, including keys typed before it.
  for (int raw = nextRaw(0); raw != key::None; raw = nextRaw(0)) waiting_.push_back(raw);
  for (int raw : waiting_) {
    const int code = resolve(raw);
    if (code == key::Esc || code == key::CtrlEsc) {
      waiting_.clear();
      return true;
    }
  }
  return false;
}

void Screen::clearNotice() {
  waitingSince_.reset();
  if (!noticeShown_) return;
  noticeShown_ = false;
  for (int c = 1; c <= kCols; ++c)
    if (!(grid_.at(kRows, c) == notice_[static_cast<std::size_t>(c - 1)])) return;  // drawn over since
  for (int c = 1; c <= kCols; ++c) grid_.at(kRows, c) = underNotice_[static_cast<std::size_t>(c - 1)];
  flush();
}

void Screen::popWindow(Window* w) {
  auto it = std::find(windows_.begin(), windows_.end(), w);
  if (it != windows_.end()) windows_.erase(it);
}

void Screen::reset() {
  // The backend pointer is kept; every other piece of state returns to its starting value.
  grid_ = Grid{};
  cursor_ = CursorState{};
  colors_ = 0x07;
  lastKey_ = 0;
  waiting_.clear();
  substitutions_.clear();
  numLock_ = false;
  insertMode_ = false;
  windows_.clear();
  quitStep_ = nullptr;
  quitting_ = false;
  waitingSince_.reset();
  noticeShown_ = false;
}

}  // namespace dw
