#pragma once
#include <string>

#include "platform/grid.h"

// Where the screen model is drawn and keys come from: the terminal backend for
// real use, the headless backend for tests.
namespace dw {

class Backend {
 public:
  virtual ~Backend() = default;
  // Show the grid and cursor. A backend draws only what changed since the last call.
  virtual void present(const Grid& grid, const CursorState& cursor) = 0;
  // Wait up to timeoutMs (negative: without limit) for a key and return its
  // key code (before the key substitution table), or key::None on timeout.
  // May return key::Redraw when the screen must be shown again in full.
  virtual int readKey(int timeoutMs) = 0;
  // Sound the bell: frequency in Hz, duration in hundredths of a second.
  virtual void beep(int hz, int centiseconds) = 0;
  // Hand the terminal to a child program, and take it back afterwards.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Put the terminal back as it was found (idempotent; also called at exit).
  virtual void shutdown() = 0;
  // Whether Ctrl-Enter, Ctrl-Esc and Ctrl-M reach the program as keys of
  // their own (an extended keyboard mode answered at start); where they do
  // not, most terminals send them as Enter and Esc.
  virtual bool extendedKeys() const { return true; }
  // The shipped set-up file that gives this terminal those keys
  // (share/deskwatch/terminals/<name>); empty when none fits.
  virtual std::string terminalSetupName() const { return {}; }
};

}  // namespace dw
