#pragma once
#include <optional>
#include <string>

// deskprnt --prune-history [--days N]: removes the history entries older
// than N days (by their time), N from --days or else from the setting
// DESK_HISTORY_DAYS; with neither, the history is kept for ever and nothing
// is removed. All in one transaction: stations go on saving meanwhile.
// Exit code 0 when done, 1 when the data cannot be read or written or the
// setting is not a number of days.
namespace dw {

inline constexpr const char* kHistoryDaysVariable = "DESK_HISTORY_DAYS";

// A number of days as the setting and --days take it: a whole number from 1
// up; nullopt for anything else.
std::optional<int> historyDays(const std::string& text);

int runHistoryPrune(std::optional<int> days);

}  // namespace dw
