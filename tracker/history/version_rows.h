#pragma once
#include <string>
#include <vector>

#include "records/history_record.h"
#include "records/track_record.h"

// What the version window compares: an earlier version of an assignment and
// the one in the form, field by field, as the form shows its values. The
// fields and which of them differ come from the records layer's one
// comparison of two versions, so the window marks exactly what the history
// entry and the CSV name.
namespace dw {

struct VersionRow {
  std::string name;     // the field as the form calls it; blank on a part's later lines
  std::string version;  // the value in the earlier version, as the form shows it
  std::string now;      // the value in the form
  bool differs = false;
};

// One row a field of the assignment, in the form's order (the explanation,
// which is not a row, last excluded).
std::vector<VersionRow> versionRows(const TrackRecord& version, const TrackRecord& now);

// Whether the explanations differ (compared blank-filled).
bool explanationsDiffer(const TrackMemo& version, const TrackMemo& now);

// The assignment as an entry keeps it: what the change left (the record
// after it), or for a deletion what was deleted.
TrackRecord versionRecord(const HistoryRecord& entry);
TrackMemo versionMemo(const HistoryRecord& entry, const HistoryMemo& memo);

// A memo as text, without the blank (or NUL) fill of its buffer.
std::string memoText(const TrackMemo& memo);

}  // namespace dw
