#pragma once
#include <string>
#include <string_view>

// What the backend sends to take the terminal over and to give it back.
namespace dw::term::seq {

// Start: alternate screen; then kitty's flags pushed (after 1049h, because
// kitty keeps one stack per screen): disambiguate (1), alternate keys (4),
// all keys as escape codes (8: only then is the keypad's * its own key) and
// the text of each key (16); xterm modifyOtherKeys 2; application keypad
// (keypad * sends SS3 j); no autowrap (the last column can be written);
// cursor hidden; a clean screen.
inline constexpr std::string_view kEnterAltScreen = "\x1b[?1049h";
inline constexpr std::string_view kKittyPush = "\x1b[>29u";
inline constexpr std::string_view kStartModes = "\x1b[>4;2m\x1b=\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";

// Stop: every mode back, in reverse, kitty's entry popped while still on the
// alternate screen.
inline constexpr std::string_view kStop =
    "\x1b[<u\x1b[>4m\x1b>\x1b[?7h\x1b[0m\x1b[?25h\x1b[?1049l";

// The questions asked once at start: kitty's keyboard flags and xterm's
// modifyOtherKeys level (terminals without either stay silent).
inline constexpr std::string_view kAskKeyboard = "\x1b[?u\x1b[?4m";
// Whether 24-bit colour is kept: one is set, the terminal is asked for its
// current SGR (DECRQSS), and the attributes are reset.
inline constexpr std::string_view kAskDirectColour = "\x1b[0;38;2;10;20;30m\x1bP$qm\x1b\\\x1b[0m";

// Primary device attributes: every terminal answers, so its reply marks the
// end of whatever the terminal sent before it.
inline constexpr std::string_view kRequestDeviceAttributes = "\x1b[c";

inline std::string start() {
  return std::string(kEnterAltScreen) + std::string(kKittyPush) + std::string(kStartModes);
}

}  // namespace dw::term::seq
