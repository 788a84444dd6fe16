#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <functional>
#include <map>
#include <string_view>

#include "platform/backend.h"
#include "platform/grid.h"

// The program's one text screen: the 80 x 25 model, the current colours, the
// cursor, and the keyboard path (backend decoder -> Num Lock resolution ->
// key substitution table -> the program). Everything a procedure draws goes
// into the model; the backend shows it before every wait for a key.
namespace dw {

class Window;

class Screen {
 public:
  void setBackend(Backend* backend);  // not owned
  Backend* backend() const { return backend_; }

  Grid& grid() { return grid_; }
  const Grid& grid() const { return grid_; }

  // Colours of plain output (default light grey on black).
  void setColors(int fg, int bg);
  std::uint8_t colors() const { return colors_; }

  // Text at a row and column, clipped at the screen edge.
  void write(int row, int col, std::string_view cp437Text);
  void write(int row, int col, std::string_view cp437Text, std::uint8_t attr);
  void put(int row, int col, std::uint8_t ch, std::uint8_t attr);
  // Change the attribute of a rectangle, leaving the characters.
  void paint(int row, int col, int rows, int cols, std::uint8_t attr);
  // Fill a rectangle with one character and attribute.
  void fill(int row, int col, int rows, int cols, std::uint8_t ch, std::uint8_t attr);
  // Blanks in the current colours.
  void blank(int row, int col, int rows, int cols);
  void blankAll();
  // Move the contents of a rectangle up (n > 0) or down (n < 0), blanking
  // the rows that come free in the given attribute.
  void scroll(int row, int col, int rows, int cols, int n, std::uint8_t attr);

  void cursorOff();
  void cursorAt(int row, int col);
  const CursorState& cursor() const { return cursor_; }
  void setCursor(const CursorState& c) { cursor_ = c; }

  // Show the model now. Also done before every wait for a key.
  void flush();

  // Keyboard. readKey() waits and sets the last key code.
  int readKey();
  bool keyWaiting();
  // Shows the model and waits up to timeoutMs for a key without taking it.
  bool waitForKey(int timeoutMs);
  // The next key's code (after substitution) without taking it; 0 if none waits.
  int peekKey();
  int keycode() const { return lastKey_; }
  void clearKeycode() { lastKey_ = 0; }
  void setKeycode(int code) { lastKey_ = code; }

  // The key substitution table: `from` is received as `to`.
  void substituteKey(int from, int to);
  void removeSubstitution(int from);
  int substitute(int code) const;

  // While an input that wants Num Lock on is edited, keypad keys type digits.
  void setNumLock(bool on) { numLock_ = on; }
  bool numLock() const { return numLock_; }

  // Insert/overwrite mode of entry fields, program-wide (starts as overwrite).
  bool insertMode() const { return insertMode_; }
  void setInsertMode(bool on) { insertMode_ = on; }

  void beep(int hz = 150, int centiseconds = 16);

  // What to do when the user asks to end the program where no screen can be
  // shown (Ctrl-C on the terminal's request to enlarge it): the step may end
  // the program; when it returns, reading keys goes on, with the key it
  // returns first (0: none). A request made while the step is running is
  // refused with a beep. Without a step it is ignored.
  void setQuitStep(std::function<int()> step) { quitStep_ = std::move(step); }

  // A notice on line 25 while the program waits for something other than a
  // key (another station's hold): call it again and again while waiting; the
  // text shows once the wait has lasted `after` (short waits stay silent),
  // and goes again with clearNotice() or when the program next waits for a
  // key. What it covered comes back, unless something has been drawn over it.
  void waiting(std::string_view text, std::chrono::milliseconds after);
  void clearNotice();
  bool noticeShown() const { return noticeShown_; }
  // During such a wait: true when Esc or Ctrl-Esc has been typed since the
  // wait began; every key typed meanwhile is then dropped, not kept for
  // later. Other keys stay waiting.
  bool escapeTypedWhileWaiting();

  // Hand the terminal to a child program and take it back (full repaint).
  void suspendTerminal();
  void resumeTerminal();
  // Put the terminal back as it was found. Safe to call more than once.
  void shutdown();

  // The window stack, for the placement rule.
  void pushWindow(Window* w) { windows_.push_back(w); }
  void popWindow(Window* w);
  Window* topWindow() const { return windows_.empty() ? nullptr : windows_.back(); }

  // Back to the state of a freshly started program (tests).
  void reset();

 private:
  int resolve(int raw) const;
  int nextRaw(int timeoutMs);

  Backend* backend_ = nullptr;
  Grid grid_;
  CursorState cursor_;
  std::uint8_t colors_ = 0x07;
  int lastKey_ = 0;
  std::deque<int> waiting_;  // raw codes read ahead by keyWaiting()/peekKey()
  std::map<int, int> substitutions_;
  bool numLock_ = false;
  bool insertMode_ = false;
  std::deque<Window*> windows_;
  std::function<int()> quitStep_;
  std::optional<std::chrono::steady_clock::time_point> waitingSince_;
  bool noticeShown_ = false;
  std::array<Cell, kCols> underNotice_{};
  std::array<Cell, kCols> notice_{};
  bool quitting_ = false;
};

Screen& screen();

}  // namespace dw
