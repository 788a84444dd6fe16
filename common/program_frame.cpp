#include "common/program_frame.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "common/screen.h"
#include "common/shutdown.h"
#include "platform/error.h"
#include "platform/term/terminal_backend.h"

namespace dw {

int runOnTerminal(std::string_view programName, const std::function<void()>& mainProcedure) {
  const std::string name(programName);
  // Checked before anything else: without a terminal nobody could answer a
  // screen, and the program would wait for keys that never come.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "%s: needs a terminal: run it with standard input and output on an 80 x 25 text screen\n",
                 name.c_str());
    return kNoTerminalExit;
  }
  std::unique_ptr<TerminalBackend> terminal = TerminalBackend::open();
  if (!terminal) {
    std::fprintf(stderr, "%s: cannot use the terminal: %s\n", name.c_str(), errorText().c_str());
    return kNoTerminalExit;
  }
  clearError();
  screen().setBackend(terminal.get());

  mainProcedure();

  runShutdown();
  screen().setBackend(nullptr);
  return 0;
}

}  // namespace dw
