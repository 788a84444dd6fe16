#pragma once
#include <functional>
#include <string>

#include "tracker/list/browse_list.h"

// The search of assignments by the words they hold: the prompt, then the
// matches in a list (the browse list on TRACK by date, newest first, with
// the words as its row filter). Enter changes a match through the
// assignment form, Ctrl-S refines the words, F2 goes back.
namespace dw {

// The key the assignment lists search with.
inline constexpr int kSearchKey = key::ctrl('S');

// The list of the assignments holding `words`, `matched` of them, without
// its form (for tests and the procedure).
ListParams assignmentsMatching(const std::string& words, long long matched, Layout& layout);

// Asks for words and shows their matches until F2, changing them through
// `form`; the assignment lists run it on Ctrl-S. The list it came from is
// left as it was.
void searchAssignments(const std::function<void()>& form);

}  // namespace dw
