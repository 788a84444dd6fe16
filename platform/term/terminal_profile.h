#pragma once
#include <functional>
#include <string>

#include "platform/term/key_decoder.h"
#include "platform/term/sgr.h"

// What the backend decides about the terminal from its environment and its
// answers at start: how to send colours, whether the keys that most
// terminals send like others (Ctrl-Enter, Ctrl-Esc, Ctrl-M) come as keys of
// their own, and which shipped set-up file fits it.
namespace dw::term {

// Reads an environment variable: null when it is not set.
using EnvLookup = std::function<const char*(const char*)>;
EnvLookup processEnvironment();

// DESK_PALETTE chooses, "terminal" the terminal's own palette (the 16 codes),
// "256" or "24bit" a depth the terminal is known to have; anything else, or
// unset, leaves it to the terminal: 24-bit where COLORTERM says truecolor or
// 24bit, TERM ends in -direct or the terminal kept a 24-bit colour when asked
// (directReply), 256 colours where TERM names them, else the 16 codes. The
// Linux console's palette is the VGA's own: the 16 codes.
ColourDepth chooseColourDepth(const EnvLookup& env, bool linuxConsole, bool directReply);

// Whether the depth depends on the terminal's answer to the SGR probe
// (nothing in the environment has decided it).
bool colourDepthNeedsProbe(const EnvLookup& env, bool linuxConsole);

// Whether Ctrl-Enter, Ctrl-Esc and Ctrl-M come as keys of their own: an
// extended keyboard mode answered (kitty's flags with "disambiguate" on, or
// xterm's modifyOtherKeys at level 2 or more), and no tmux is in between
// (tmux hands Ctrl-M on as Enter whatever it is told).
bool controlKeysArrive(const KeyDecoder::Replies& replies, const EnvLookup& env);

// The name of the shipped set-up file for this terminal (share/deskwatch/
// terminals/<name>): "tmux.conf", "urxvt.Xresources", "alacritty.yml",
// "kitty.conf", "konsole.keytab", "gnome-terminal.txt"; empty when it is none
// of them.
std::string terminalSetupName(const EnvLookup& env);

}  // namespace dw::term
