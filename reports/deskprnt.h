#pragma once
namespace dw {

// The report program from start to end on the terminal; returns the process
// exit code.
int runDeskprnt();

// The main procedure: start-up (colours, help file, wait limit, data files in
// the report program's order, key aliases), then the Reports menu.
void DESKPRNT();

}  // namespace dw
