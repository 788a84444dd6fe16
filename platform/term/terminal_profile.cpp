/*
 * Turns environment variables, read through an EnvLookup so tests can supply their own, and the
 * terminal's replies at start into three decisions: the colour depth, whether some control keys
 * arrive as keys of their own, and the name of the set-up file. chooseColourDepth calls
 * colourDepthNeedsProbe, so both follow the same rule, and directReply only changes the result
 * when that function returns true.
 */
#include "platform/term/terminal_profile.h"

#include <cstdlib>
#include <string_view>

namespace dw::term {
namespace {

// An unset variable gives an empty view, so set() treats a variable set to "" the same as one that
// is unset.
std::string_view value(const EnvLookup& env, const char* name) {
  const char* v = env(name);
  return v ? std::string_view(v) : std::string_view();
}

bool set(const EnvLookup& env, const char* name) { return !value(env, name).empty(); }

}  // namespace

EnvLookup processEnvironment() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

bool colourDepthNeedsProbe(const EnvLookup& env, bool linuxConsole) {
  const std::string_view palette = value(env, "DESK_PALETTE");
  // DESK_PALETTE or the Linux console already settles the depth, so the probe's answer would not
  // be used.
  if (linuxConsole || palette == "terminal" || palette == "256" || palette == "24bit") return false;
  const std::string_view colorterm = value(env, "COLORTERM");
  const std::string_view termName = value(env, "TERM");
  return colorterm != "truecolor" && colorterm != "24bit" && !termName.ends_with("-direct");
}

ColourDepth chooseColourDepth(const EnvLookup& env, bool linuxConsole, bool directReply) {
  const std::string_view palette = value(env, "DESK_PALETTE");
  if (palette == "terminal") return ColourDepth::Palette;
  if (palette == "256") return ColourDepth::Indexed256;
  if (palette == "24bit") return ColourDepth::Direct;
  if (linuxConsole) return ColourDepth::Palette;
  // Here the palette and the console are already ruled out, so a false probe need means COLORTERM
  // or TERM named 24-bit colour. Example: TERM=xterm-256color with no COLORTERM and no direct
  // reply goes past this line and gets Indexed256.
  if (!colourDepthNeedsProbe(env, linuxConsole) || directReply) return ColourDepth::Direct;
  const std::string_view termName = value(env, "TERM");
  if (termName.find("256col") != std::string_view::npos) return ColourDepth::Indexed256;
  return ColourDepth::Palette;
}

bool controlKeysArrive(const KeyDecoder::Replies& replies, const EnvLookup& env) {
  if (set(env, "TMUX")) return false;
  // Requiring kittyFlags above zero means a zero or negative value never counts as kitty's mode,
  // even though a negative value can have bit 1 set.
  return (replies.kittyFlags > 0 && (replies.kittyFlags & 1)) || replies.modifyOtherKeys >= 2;
}

std::string terminalSetupName(const EnvLookup& env) {
  const std::string_view termName = value(env, "TERM");
  // TMUX is tested first, so it wins even when other terminals' variables are also set.
  if (set(env, "TMUX")) return "tmux.conf";
  if (termName.starts_with("rxvt")) return "urxvt.Xresources";
  if (termName == "alacritty" || set(env, "ALACRITTY_WINDOW_ID") || set(env, "ALACRITTY_SOCKET")) return "alacritty.yml";
  if (termName == "xterm-kitty" || set(env, "KITTY_WINDOW_ID")) return "kitty.conf";
  if (set(env, "KONSOLE_VERSION")) return "konsole.keytab";
  if (set(env, "VTE_VERSION")) return "gnome-terminal.txt";
  return "";
}

}  // namespace dw::term
