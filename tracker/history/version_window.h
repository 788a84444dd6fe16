#pragma once
#include "records/history_record.h"

// One earlier version of an assignment beside the one in the form: each
// field's name, its value then and its value now, the fields that differ
// marked, and the two explanations below. PgUp and PgDn page through the
// explanations, Right and Left show the two halves of the long texts.
// F10 (Ctrl-Enter) copies the version into the form's record buffer and
// memo, when `mayCopy`; Esc or F2 goes back without copying.
namespace dw {

// Shows the version the entry keeps (HIS, its memo in `memo`) beside TRA
// and TRA_MEMO. True when the user copied it: TRA and TRA_MEMO then hold it.
bool VIEW_VERSION(const HistoryRecord& entry, const HistoryMemo& memo, bool mayCopy);

}  // namespace dw
