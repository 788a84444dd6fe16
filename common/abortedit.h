#pragma once
#include <string>

namespace dw {

// Ask what to do with unsaved changes when the user leaves a form:
// "Y" lose them (Ctrl-Esc, or F2 through its alias), "S" save them
// (Ctrl-Enter, or F10), "N" go on editing (any other key). Esc, and keypad *
// through its alias, leave the question up.
std::string ABORTEDITYN_();

}  // namespace dw
