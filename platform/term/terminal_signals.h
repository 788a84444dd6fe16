#pragma once
#include <termios.h>

// Process-wide signal handling for the one terminal backend in use.
//
// Every way out puts the terminal back: SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// the crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write the
// precomputed stop sequence, restore the saved termios, put back the
// signal's previous disposition (normally SIG_DFL) and raise it again; an
// atexit handler does the same for exit(). SIGTSTP from outside (Ctrl-Z is a
// key) restores first, then stops. SIGCONT and SIGWINCH only wake the event
// loop through a self-pipe. Signals that were ignored when the backend
// started (nohup) stay ignored.
namespace dw::term::signals {

// Installs the handlers for the terminal whose output is `outFd` and whose
// termios (`saved`, to restore) belong to `ttyFd`. False when another
// terminal is already armed or the self-pipe cannot be made.
bool arm(int outFd, int ttyFd, const termios& saved);
// Puts the previous handlers back; the terminal is no longer watched.
void disarm();

// Whether the terminal is in our modes, so that a signal must restore it.
// The backend sets it when it takes the terminal and clears it when it gives
// it back; a handler that restores it clears it too.
void setTerminalOurs(bool ours);
bool terminalOurs();

// Readable while a resize or a continue is waiting to be taken.
int wakeFd();

struct Events {
  bool resized = false;
  bool continued = false;
};
Events take();

// Restores the terminal if it is ours (async-signal-safe: write + tcsetattr).
void restoreNow();

}  // namespace dw::term::signals
