#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/layout.h"

// The history entry of one change of an assignment, as the engine stores it
// in TRACK's history companion: the station (engine::station()), the time,
// what was done, the names of the changed parts and both versions whole.
namespace dw {

// False when the change changed nothing: no entry is written.
bool makeHistoryEntry(const engine::HistoryChange& change, std::vector<std::uint8_t>& image,
                      std::vector<std::uint8_t>& memo);

// The station's local time now, "YYYY-MM-DD HH:MM:SS".
std::string historyStamp();

}  // namespace dw
