#include "tracker/deskmain.h"

#include "common/program_frame.h"
#include "records/program_start.h"
#include "tracker/procedures.h"

namespace dw {

void DESKMAIN() {
  startProgram(OpenOrder::Tracking);
  FST_SCRN();
  // When the welcome screen returns the program ends normally: the shutdown closes the files.
}

int runDeskmain() { return runOnTerminal("deskmain", DESKMAIN); }

}  // namespace dw
