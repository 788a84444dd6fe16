#pragma once
#include <cstdint>
#include <string>

// Text-mode attributes as ANSI SGR sequences.
namespace dw::term {

// The ANSI colour (0..15) that shows a PC colour. The PC orders the colour
// bits blue-green-red, ANSI red-green-blue, so bits 0 and 2 swap; the
// intensity bit stays.
constexpr int ansiColour(int pcColour) {
  return (pcColour & 0x0A) | ((pcColour & 0x01) << 2) | ((pcColour & 0x04) >> 2);
}

// Appends the complete SGR for an attribute: reset, foreground (30-37, or
// 90-97 for the bright half), background 40-47 and 5 for the blink bit.
// Being complete, it never depends on what the terminal had before.
void appendSgr(std::string& out, std::uint8_t attribute);

}  // namespace dw::term
