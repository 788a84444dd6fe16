/*
 * Defines the shared record buffers; resetting assigns fresh values, making REALs zero and STRINGs
 * and memos blanks.
 */
#include "records/record_buffers.h"

namespace dw {

TrackRecord TRA;
TrackMemo TRA_MEMO;
ClientRecord CLI;
TrcodeRecord TRC;
HistoryRecord HIS;
HistoryMemo HIS_MEMO;

void resetRecordBuffers() {
  TRA = TrackRecord{};
  TRA_MEMO = TrackMemo{};
  CLI = ClientRecord{};
  TRC = TrcodeRecord{};
  HIS = HistoryRecord{};
  HIS_MEMO = HistoryMemo{};
}

}  // namespace dw
