#pragma once
#include <string>

namespace dw {

// The message-line text for the current ACTION: add, change, delete, show;
// "" for any other value (no form asks in that state).
std::string ACTIONMSG_();

}  // namespace dw
