#pragma once
#include "records/client_record.h"
#include "records/history_record.h"
#include "records/track_record.h"
#include "records/trcode_record.h"

// The record buffers of the program: one per data file and TRACK's memo.
// Reads fill them, adds and writes store them; lists and forms copy records
// in and out of them.
namespace dw {

extern TrackRecord TRA;
extern TrackMemo TRA_MEMO;  // the memo EXPAND of the record in TRA
extern ClientRecord CLI;
extern TrcodeRecord TRC;
extern HistoryRecord HIS;
extern HistoryMemo HIS_MEMO;  // the explanation before and after, of the entry in HIS

// Blank records and memo, as at program start (tests).
void resetRecordBuffers();

}  // namespace dw
