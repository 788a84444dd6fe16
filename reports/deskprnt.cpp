#include "reports/deskprnt.h"

#include "common/program_frame.h"
#include "records/program_start.h"
#include "reports/procedures.h"

namespace dw {

void DESKPRNT() {
  startProgram(OpenOrder::Report);
  PRT_REPORTS();
  // When the menu returns the program ends normally: the shutdown closes the files.
}

int runDeskprnt() { return runOnTerminal("deskprnt", DESKPRNT); }

}  // namespace dw
