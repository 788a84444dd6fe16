/*
 * Shows a centred notice on the bottom line until a key is pressed.
 */
#include "common/line_notice.h"

#include <string>

#include "common/screen.h"
#include "common/window.h"

namespace dw {

void noticeUntilKey(std::string_view text) {
  constexpr std::uint8_t kNotice = 0x70;  // black on light grey
  if (text.size() > static_cast<std::size_t>(kCols)) text = text.substr(0, kCols);
  Window line(kRows, 1, 1, kCols);
  line.fill(1, 1, 1, kCols, ' ', kNotice);
  // Centred: a 40-character text on an 80-column line starts at column 21.
  line.text(1, 1 + (kCols - static_cast<int>(text.size())) / 2, text, kNotice);
  screen().waitForKey(-1);
}

}  // namespace dw
