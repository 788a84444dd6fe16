#pragma once
#include <string_view>

namespace dw {

// The check after every file and table operation. When the last operation
// succeeded it returns at once. Otherwise it appends a line to ERROR.LOG,
// shows the error box with the engine's error text and the location tag
// ("VIEW_/177"; up to 25 characters), beeps three times, waits for a key and
// ends the program with exit code 1 through GODOS.
void CHKERR(std::string_view tag = "");

}  // namespace dw
