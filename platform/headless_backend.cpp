/*
 * Implements the test backend: present() keeps the latest grid and cursor (and every frame while
 * recording), readKey() takes codes from a first-in-first-out queue, and beep and suspend are only
 * counted.
 */
#include "platform/headless_backend.h"

#include <stdexcept>

#include "platform/keys.h"

namespace dw {

void HeadlessBackend::pushText(std::string_view text) {
  for (unsigned char c : text) keys_.push_back(c);
}

void HeadlessBackend::present(const Grid& grid, const CursorState& cursor) {
  shown_ = grid;
  cursor_ = cursor;
  if (recording_) frames_.push_back(grid);
}

int HeadlessBackend::readKey(int timeoutMs) {
  if (keys_.empty()) {
    // A read with a timeout just sees no key; only an endless wait (negative timeout) throws.
    if (timeoutMs >= 0) return key::None;
    throw std::runtime_error("headless backend ran out of keys");
  }
  int code = keys_.front();
  keys_.pop_front();
  return code;
}

void HeadlessBackend::beep(int, int) { ++beeps_; }

void HeadlessBackend::suspend() {
  suspended_ = true;
  ++suspendCount_;
}

void HeadlessBackend::resume() { suspended_ = false; }

}  // namespace dw
