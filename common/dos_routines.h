#pragma once
#include <cstdint>

// The two routines below the screen, keyboard and file layer.
namespace dw {

// Run the program's normal shutdown (files closed, terminal restored) and end
// the process with `code`.
[[noreturn]] void GODOS(std::int16_t code);

// Make the last key code 0, as if no key had been read.
void CLRKCD();

}  // namespace dw
