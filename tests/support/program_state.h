#pragma once
#include "platform/backend.h"

// What the screen, list, form and report tests set up around each test.
namespace dw::test {

// The three data files created empty in the current directory and opened;
// a failure is reported to the running test.
void createAndOpenDataFiles();

// A freshly started program: the screen reset (on `backend`, or none), the
// shared globals, record buffers and last error cleared, the host clock back.
void resetProgramState(Backend* backend);

}  // namespace dw::test
