#pragma once
#include <functional>

// The program's normal end: the steps that must run however the program ends
// (closing the data files, putting the terminal back), run by the normal end
// of either program and by GODOS.
namespace dw {

using ShutdownId = int;

// Register a step; steps run in the reverse order of registration, so what
// was set up first is taken down last. Returns an id for cancelShutdown.
ShutdownId onShutdown(std::function<void()> step);
// Forget a step (it was undone by other means). Unknown ids are ignored.
void cancelShutdown(ShutdownId id);

// Run every registered step once, newest first, then restore the terminal
// (screen().shutdown()). A step that itself ends the program (an error while
// closing a file goes through CHKERR to GODOS) finds the remaining steps still
// to be run and the finished ones gone, so nothing runs twice. Safe to call
// more than once.
void runShutdown();

// Number of steps waiting (tests).
int pendingShutdownSteps();
// Forget every step without running it (tests).
void clearShutdownSteps();

}  // namespace dw
