#pragma once
#include "records/open_files.h"

namespace dw {

// The start-up both programs share, in their order of opening the data
// files: colours and a blank screen, the help file, the wait limit, the data
// files (closed again by the normal end), a blank screen, the key aliases.
void startProgram(OpenOrder order);

}  // namespace dw
