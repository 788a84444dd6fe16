#include "platform/term/sgr.h"

namespace dw::term {

void appendSgr(std::string& out, std::uint8_t attribute) {
  const int fg = ansiColour(attribute & 0x0F);
  const int bg = ansiColour((attribute >> 4) & 0x07);
  out += "\x1b[0;";
  out += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8);
  out += ';';
  out += std::to_string(40 + bg);
  if (attribute & 0x80) out += ";5";
  out += 'm';
}

}  // namespace dw::term
