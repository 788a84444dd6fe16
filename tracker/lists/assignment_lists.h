#pragma once
#include "tracker/list/browse_list.h"

// The two lists of assignments: the open ones by date (SHO_DATE) and all of
// them by DOC number (SHO_DOC). Each is a set of list parameters; the
// procedures run them with the assignment form UPD_TRACK.
namespace dw {

// TRACK by TRA:SUPER_KEY, only TRA:FIXED = "NO", a date locator.
ListParams openAssignmentsByDate();
// TRACK by TRA:DOC_KEY, every record, a DOC-number locator.
ListParams assignmentsByDoc();

}  // namespace dw
