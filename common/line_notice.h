#pragma once
#include <string_view>

// A short notice on line 25 that stays until the user presses a key. The key
// is not taken: it goes on to whatever the program reads next, so the user
// carries on where he was. What the line showed comes back.
namespace dw {

void noticeUntilKey(std::string_view cp437Text);

}  // namespace dw
