#include "records/record_buffers.h"

namespace dw {

TrackRecord TRA;
TrackMemo TRA_MEMO;
ClientRecord CLI;
TrcodeRecord TRC;

void resetRecordBuffers() {
  TRA = TrackRecord{};
  TRA_MEMO = TrackMemo{};
  CLI = ClientRecord{};
  TRC = TrcodeRecord{};
}

}  // namespace dw
