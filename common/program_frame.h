#pragma once
#include <functional>
#include <string_view>

namespace dw {

// Exit code when the program has no terminal to work in.
inline constexpr int kNoTerminalExit = 2;

// Runs a program's main procedure on the terminal, from the check that there
// is one to the normal end (every shutdown step, then the terminal put back).
// Returns the process exit code: 0 after the normal end, kNoTerminalExit, with
// a message on standard error, when standard input and output are not a
// terminal or the terminal cannot be taken over. An unexpected error inside
// the procedure ends the process through CHKERR and never comes back here.
int runOnTerminal(std::string_view programName, const std::function<void()>& mainProcedure);

}  // namespace dw
