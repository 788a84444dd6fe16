/*
 * Maps the shared ACTION value to the prompt a form shows on its message line; values outside 1 to
 * 4 give an empty text.
 */
#include "common/actionmsg.h"

#include "common/globals.h"

namespace dw {

std::string ACTIONMSG_() {
  switch (ACTION) {
    case 1: return "Record will be Added";
    case 2: return "Record will be Changed";
    case 3: return "Press Enter to Delete";
    case 4: return "Press <Enter> to Continue";
    default: return "";
  }
}

}  // namespace dw
