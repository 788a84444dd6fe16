#pragma once
#include <string>

// The Linux virtual console, which reports modifier state through an ioctl
// and can beep at a chosen pitch. Both work only on a local VT.
namespace dw::term::linuxcon {

// Whether `fd` is a Linux virtual console (TIOCLINUX answers).
bool isConsole(int fd);
// Whether a Ctrl key is held now (TIOCLINUX, shift state).
bool ctrlHeld(int fd);
// BEL at `hz` for `centiseconds`, then the console's default pitch and length.
std::string beepSequence(int hz, int centiseconds);

}  // namespace dw::term::linuxcon
