/*
 * Defines the shared ACTION and MESSAGE_TEXT and the reset that returns them, and the key aliases,
 * to start-up values.
 */
#include "common/globals.h"

#include <algorithm>

#include "common/extrakeys.h"

namespace dw {

std::int16_t ACTION = 0;
MessageText MESSAGE_TEXT;

MessageText& MessageText::operator=(std::string_view text) {
  // Blanking first keeps a shorter text free of the old one's bytes: "OK" becomes O, K and 28
  // blanks.
  bytes.fill(' ');
  std::copy_n(text.begin(), std::min(text.size(), kSize), bytes.begin());
  return *this;
}

std::string MessageText::trimmed() const {
  std::string_view v = view();
  std::size_t end = v.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : v.substr(0, end + 1));
}

void resetCommonGlobals() {
  ACTION = 0;
  MESSAGE_TEXT = MessageText{};
  resetExtraKeys();
}

}  // namespace dw
