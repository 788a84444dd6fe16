/*
 * Draws a cyan double-framed box asking whether to lose unsaved changes, then reads keys until one
 * settles it; the F2 and F10 labels work only through the aliases that make them Ctrl-Esc and
 * Ctrl-Enter.
 */
#include "common/abortedit.h"

#include "common/screen.h"
#include "common/window.h"
#include "platform/keys.h"

namespace dw {

std::string ABORTEDITYN_() {
  constexpr std::uint8_t kWindow = 0x30;  // black on cyan
  constexpr std::uint8_t kKeyName = 0x3F;  // bright white on cyan
  Window w(18, 20, 8, 43);
  w.fill(1, 1, 8, 43, ' ', kWindow);
  w.box(1, 1, 8, 43, Frame::Double, kWindow);
  w.text(2, 16, "Lose Changes?", kWindow);
  w.text(4, 4, "F2", kKeyName);
  w.text(4, 16, "Quit (and Lose Changes)", kWindow);
  w.text(5, 4, "F10", kKeyName);
  w.text(5, 16, "Quit after Saving Changes", kWindow);
  w.text(7, 10, "Any other key to continue", kWindow);
  screen().cursorOff();

  for (;;) {
    switch (screen().readKey()) {
      case key::CtrlEnter: return "S";
      case key::CtrlEsc: return "Y";
      // Esc only starts another read, so the box stays up until some other key arrives.
      case key::Esc: continue;
      default: return "N";
    }
  }
}

}  // namespace dw
