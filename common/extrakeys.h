#pragma once
#include <cstdint>
#include <optional>

// Key aliases: three ordinary keys take the meaning of the three command keys
// every list, form, prompt and report reacts to.
namespace dw {

// Slot 1 makes its key act as Ctrl-Enter (280), slot 2 as Ctrl-Esc (279),
// slot 3 as Esc (256). For each slot: an omitted parameter keeps the slot as
// it is; otherwise the key the slot had is received as itself again, and a
// parameter other than 0 becomes the slot's new key. The real Ctrl-Enter,
// Ctrl-Esc and Esc keep working.
void EXTRAKEYS_(std::optional<std::int16_t> toCtrlEnter = std::nullopt,
                std::optional<std::int16_t> toCtrlEsc = std::nullopt,
                std::optional<std::int16_t> toEsc = std::nullopt);

// The key each slot holds now, 0 = none (slot 1..3).
std::int16_t extraKeySlot(int slot);

// Forget the remembered keys without touching the substitution table (tests,
// together with screen().reset()).
void resetExtraKeys();

}  // namespace dw
