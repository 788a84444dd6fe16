#pragma once
#include <memory>

#include "platform/backend.h"

// The backend for a real terminal: raw mode on /dev/tty, the key decoder, and
// the diffing writer. The 80 x 25 screen is drawn at the top left of a larger
// terminal; a smaller one shows a request to enlarge it, and keys are dropped
// (with a beep) until it is large enough, except Ctrl-C: that comes as
// key::Quit, the request to end the program.
//
// Only one can be open in a process at a time: it owns the terminal's signal
// handling (see terminal_signals.h), and puts the terminal back on every way
// out, exit() and fatal signals included.
//
// At start it asks the terminal (waiting at most half a second for the
// answer) whether an extended keyboard mode is on, and, unless the
// environment says, whether it keeps 24-bit colour; colours are then sent as
// their VGA values where the terminal can show them (terminal_profile.h).
//
// Environment: DESK_ESCDELAY (milliseconds, default 50, 0..2000) is how long a
// lone ESC waits for the rest of a sequence before it counts as the Esc key,
// a tuning knob for slow links; DESK_PALETTE ("terminal", "256", "24bit")
// overrides the colour choice. These are the only settings of our own read
// from the environment.
namespace dw {

class TerminalBackend final : public Backend {
 public:
  // Takes over the terminal: /dev/tty, else standard input and output when
  // both are terminals. Returns null with the error set (errorCode(),
  // errorText()) when there is no terminal, or another backend is open.
  static std::unique_ptr<TerminalBackend> open();
  ~TerminalBackend() override;

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const Grid& grid, const CursorState& cursor) override;
  int readKey(int timeoutMs) override;
  void beep(int hz, int centiseconds) override;
  void suspend() override;
  void resume() override;
  void shutdown() override;
  bool extendedKeys() const override;
  std::string terminalSetupName() const override;

 private:
  struct State;
  explicit TerminalBackend(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace dw
