#pragma once
#include "common/runtime/layout.h"
#include "tracker/list/browse_list.h"

// The history of one assignment: the entries the engine wrote for every save
// of it, newest first, in the browse list (HISTORY by DOC number, this DOC's
// entries only): when, who, and the names of the fields that changed. Enter
// (or F10) shows that version beside the form's values (VIEW_VERSION), from
// where it can be copied into the form; Esc or F2 goes back to the form.
namespace dw {

// The key the assignment form opens it with.
inline constexpr int kHistoryKey = key::F8;

enum class HistoryOutcome {
  None,    // nothing kept for the assignment: line 25 said so
  Looked,  // the user looked and went back
  Copied,  // a version is in TRA and TRA_MEMO
};

// The list of the entries of DOC number `doc`, without its Enter (tests).
ListParams assignmentHistory(double doc, Layout& layout);

// The history of the assignment with DOC number `doc`, compared with what
// TRA and TRA_MEMO hold. A version can be copied into them when `mayCopy`.
HistoryOutcome ASSIGNMENT_HISTORY(double doc, bool mayCopy);

}  // namespace dw
