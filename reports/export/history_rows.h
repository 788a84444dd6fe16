#pragma once
#include <string>
#include <vector>

#include "records/history_record.h"

// The history as CSV rows: one row per changed part of each entry, with
// the time, who, where, the DOC number, the action, the part as the form
// names it ("Solution line 2") and its old and new value. An add lists the
// parts it filled as new values, a delete the parts it took as old ones.
namespace dw {

std::vector<std::string> historyHeader();

// Appends the entry's rows (none when it names no part) to `chunk`.
void appendHistoryRows(std::string& chunk, const HistoryRecord& entry, const HistoryMemo& memo, bool rawText);

}  // namespace dw
