#pragma once
#include "common/globals.h"

// The mark of a report the user cancelled, shared by both programs.
namespace dw {

// The device or file the report run writes to: a printer port ("LPT1"), the
// temporary file of a screen report, or a disk file name as typed. While the
// report output is open a "+" in front of it asks for appending.
extern MessageText REPORT_DEVICE;

// Appends the three-line REPORT CANCELLED banner and a form feed to the file
// or port named by REPORT_DEVICE; the report output must be closed and the
// name free of the append marker. A failed write ends the program through
// CHKERR.
void SHOWCANCEL_();

}  // namespace dw
