/*
 * Builds SGR colour parameters for a text-mode attribute at one of three depths: ANSI palette
 * codes, the nearest xterm 256-colour entry found by squared RGB distance, or the VGA RGB values
 * themselves.
 */
#include "platform/term/sgr.h"

namespace dw::term {
namespace {

// xterm's 256-colour table beyond the 16: a 6 x 6 x 6 cube and 24 greys.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

Rgb entryColour(int index) {
  if (index >= 232) {
    // The 24 greys run 8, 18, ... 238 for entries 232 to 255.
    const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  // Cube entry i is 36r + 6g + b; entry 196 gives i = 180, levels 5, 0, 0, which is (255, 0, 0).
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[i / 36]), static_cast<std::uint8_t>(kCubeLevels[i / 6 % 6]),
          static_cast<std::uint8_t>(kCubeLevels[i % 6])};
}

int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

void appendColour(std::string& out, int pcColour, bool foreground, ColourDepth depth) {
  const int ansi = ansiColour(pcColour);
  switch (depth) {
    case ColourDepth::Palette:
      if (foreground) {
        out += std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
      } else {
        out += std::to_string(40 + ansi);
      }
      return;
    case ColourDepth::Indexed256:
      out += foreground ? "38;5;" : "48;5;";
      out += std::to_string(nearest256(kVgaColours[pcColour]));
      return;
    case ColourDepth::Direct: {
      const Rgb c = kVgaColours[pcColour];
      out += foreground ? "38;2;" : "48;2;";
      out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
      return;
    }
  }
}

}  // namespace

int nearest256(Rgb colour) {
  int best = 16;
  // The strict comparison keeps the lowest index on ties.
  for (int i = 17; i < 256; ++i) {
    if (distance(entryColour(i), colour) < distance(entryColour(best), colour)) best = i;
  }
  return best;
}

void appendSgr(std::string& out, std::uint8_t attribute, ColourDepth depth) {
  out += "\x1b[0;";
  appendColour(out, attribute & 0x0F, true, depth);
  out += ';';
  // Only three background bits are used; bit 7 is blink, not background intensity.
  appendColour(out, (attribute >> 4) & 0x07, false, depth);
  if (attribute & 0x80) out += ";5";
  out += 'm';
}

}  // namespace dw::term
