#pragma once
namespace dw {

// The tracking program from start to end on the terminal; returns the
// process exit code.
int runDeskmain();

// The main procedure: start-up (colours, help file, wait limit, data files,
// key aliases), then the program's screens.
void DESKMAIN();

}  // namespace dw
