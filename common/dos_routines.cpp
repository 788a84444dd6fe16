#include "common/dos_routines.h"

#include <cstdio>
#include <unistd.h>

#include "common/screen.h"
#include "common/shutdown.h"

namespace dw {

void GODOS(std::int16_t code) {
  runShutdown();
  std::fflush(nullptr);
  // Everything the program owns has been closed by the shutdown steps; static
  // destructors and atexit handlers have nothing left to do, and skipping them
  // keeps a forked child from running its parent's handlers.
  ::_exit(code);
}

void CLRKCD() { screen().clearKeycode(); }

}  // namespace dw
