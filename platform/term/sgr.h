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

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The sixteen text-mode colours as the VGA shows them, in PC order (0 black,
// 1 blue, ... 6 brown, ... 15 white).
inline constexpr Rgb kVgaColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// How colours are sent:
//   Palette: the 16 ANSI codes, shown in the terminal's own palette;
//   Indexed256: the entry of the 256-colour cube or grey ramp nearest to the
//     VGA colour (xterm's standard values for entries 16..255);
//   Direct: the VGA colour itself as a 24-bit colour.
enum class ColourDepth { Palette, Indexed256, Direct };

// The 256-colour entry (16..255) nearest to a colour.
int nearest256(Rgb colour);

// Appends the complete SGR for an attribute: reset, foreground, background
// and 5 for the blink bit. Being complete, it never depends on what the
// terminal had before. Palette: foreground 30-37 or 90-97 for the bright
// half, background 40-47; otherwise 38;5;n / 48;5;n or 38;2;r;g;b / 48;2;r;g;b.
void appendSgr(std::string& out, std::uint8_t attribute, ColourDepth depth = ColourDepth::Palette);

}  // namespace dw::term
