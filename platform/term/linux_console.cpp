/*
 * Reads the console's shift state through the TIOCLINUX ioctl, where a successful call both
 * identifies a virtual console and tells whether Ctrl is held, and builds the console's
 * pitch-and-length beep sequence.
 */
#include "platform/term/linux_console.h"

#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace dw::term::linuxcon {
namespace {

bool shiftState(int fd, unsigned char& state) {
  char arg = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &arg) != 0) return false;
  state = static_cast<unsigned char>(arg);
  return true;
}

}  // namespace

bool isConsole(int fd) {
  unsigned char state = 0;
  return shiftState(fd, state);
}

bool ctrlHeld(int fd) {
  unsigned char state = 0;
  if (!shiftState(fd, state)) return false;
  return state & ((1u << KG_CTRL) | (1u << KG_CTRLL) | (1u << KG_CTRLR));
}

std::string beepSequence(int hz, int centiseconds) {
  if (hz <= 0 || centiseconds <= 0) return "\a";
  // The console takes 21..32767 Hz and less than two seconds.
  const int pitch = std::clamp(hz, 21, 32767);
  // Centiseconds become milliseconds, capped at 1990 ms: 250 cs gives 1990 and 30 cs gives 300.
  const int ms = std::min(centiseconds, 199) * 10;
  return "\x1b[10;" + std::to_string(pitch) + "]\x1b[11;" + std::to_string(ms) + "]\a\x1b[10]\x1b[11]";
}

}  // namespace dw::term::linuxcon
