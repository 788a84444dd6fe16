#pragma once
#include <cstdint>

#include "common/globals.h"
#include "common/showcancel.h"

// Where a report goes. Every report procedure sets REPORT_STATUS to 2, calls
// GETDEVICE_ and runs only when REPORT_STATUS has become 0; the destination is
// then in REPORT_DEVICE (common/showcancel.h): "LPT1".."LPT4", "CON" for the
// screen, or a disk file name as typed.
namespace dw {

// 0 once the user has started the report.
extern std::int16_t REPORT_STATUS;
// The dialog's message line; the viewer shows its own messages through it too.
extern MessageText DEVICE_MESSAGE;

// The destination dialog. TO_SCREEN becomes 1 for Screen, 0 for Printer or Disk.
void GETDEVICE_(std::uint8_t& TO_SCREEN);

}  // namespace dw
