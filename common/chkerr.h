#pragma once
#include <string>
#include <string_view>

namespace dw {

// The check after every file and table operation. When the last operation
// succeeded it returns at once. Otherwise it appends a line to ERROR.LOG,
// shows the error box with the engine's error text and the location tag
// ("VIEW_/177"; up to 25 characters), beeps three times, waits for a key and
// ends the program with exit code 1 through GODOS.
void CHKERR(std::string_view tag = "");

// A program run without a screen to show the box on (the report program's
// command line) tells its caller of an unexpected error its own way: while a
// reporter is set, CHKERR hands it the code and text instead of writing the
// log line and showing the box, and still ends the program through GODOS
// with exit code 1. nullptr puts the box back.
using ErrorReporter = void (*)(int code, const std::string& text);
void setErrorReporter(ErrorReporter reporter);

}  // namespace dw
