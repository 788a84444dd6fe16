#pragma once
#include "platform/engine/layout.h"

// The engine's description of each data file, built from the record's own
// field list: file name, table, columns, one index per key and, for TRACK,
// the index behind the open-assignments list (FIXED, then the date order).
namespace dw {

const engine::FileLayout& trackLayout();
const engine::FileLayout& clientsLayout();
const engine::FileLayout& trcodeLayout();
// TRACK's history companion: table history inside TRACK.DAT (beside track
// in a database), written by the engine with every write of TRACK.
const engine::FileLayout& historyLayout();

}  // namespace dw
