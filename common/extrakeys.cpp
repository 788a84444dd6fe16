/*
 * Keeps three alias slots, one per command key, and mirrors every change into the screen's key
 * substitution table, so that an ordinary key is read as Ctrl-Enter, Ctrl-Esc or Esc.
 */
#include "common/extrakeys.h"

#include <array>

#include "common/screen.h"
#include "platform/keys.h"

namespace dw {
namespace {

constexpr std::array<int, 3> kTargets{key::CtrlEnter, key::CtrlEsc, key::Esc};

std::array<std::int16_t, 3>& slots() {
  static std::array<std::int16_t, 3> s{0, 0, 0};
  return s;
}

}  // namespace

void EXTRAKEYS_(std::optional<std::int16_t> toCtrlEnter, std::optional<std::int16_t> toCtrlEsc,
                std::optional<std::int16_t> toEsc) {
  const std::array<std::optional<std::int16_t>, 3> params{toCtrlEnter, toCtrlEsc, toEsc};
  auto& slot = slots();
  for (std::size_t i = 0; i < slot.size(); ++i) {
    if (!params[i]) continue;
    // The old substitution is always removed first, so giving a slot the key it already has
    // removes it and adds it again.
    if (slot[i] > 0) {
      screen().removeSubstitution(slot[i]);
      slot[i] = 0;
    }
    // A parameter of 0 leaves the slot cleared.
    if (*params[i] != 0) {
      screen().substituteKey(*params[i], kTargets[i]);
      slot[i] = *params[i];
    }
  }
}

// Slot numbers outside 1 to 3 give 0, so extraKeySlot(4) is 0.
std::int16_t extraKeySlot(int slot) {
  return slot >= 1 && slot <= 3 ? slots()[static_cast<std::size_t>(slot - 1)] : 0;
}

void resetExtraKeys() { slots().fill(0); }

}  // namespace dw
