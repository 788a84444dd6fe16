#pragma once
#include <string>

// The notice a terminal gets at start when Ctrl-Enter, Ctrl-Esc and Ctrl-M
// come from it as Enter and Esc: which keys to use instead, and where the
// shipped set-up for that terminal is.
namespace dw {

// The text for line 25 (at most 80 characters): empty when the terminal
// sends those keys as themselves. `setupPath` is the installed set-up file
// for the terminal, or the folder of them, or "" when neither is installed.
std::string keyboardNoticeText(bool extendedKeys, const std::string& setupPath);

// The installed set-up for this terminal: share/deskwatch/terminals/<file>
// beside the program's bin/ when it is there, else that folder, else "".
std::string installedTerminalSetup(const std::string& setupFile);

// Writes the notice on line 25 when the terminal needs it. Returns whether
// it did.
bool showKeyboardNotice();

}  // namespace dw
