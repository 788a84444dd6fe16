/*
 * Builds one history entry's image and memo from an engine change. changedParts() decides whether
 * anything changed and supplies CHANGED. The station and clock supply who and when, and both TRACK
 * versions and explanations are copied whole.
 */
#include "records/history_entry.h"

#include <algorithm>
#include <ctime>

#include "platform/engine/settings.h"
#include "records/history_change.h"
#include "records/history_record.h"

namespace dw {

std::string historyStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32] = {};
  // The formatted stamp is 19 characters, STAMP's exact width.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool makeHistoryEntry(const engine::HistoryChange& change, std::vector<std::uint8_t>& image,
                      std::vector<std::uint8_t>& memo) {
  const std::vector<TrackPart> parts = changedParts(change.before, change.beforeMemo, change.after, change.afterMemo);
  // Only a CHANGED action with no differing part is dropped; an add or delete is always written.
  if (parts.empty() && change.action == kActionChanged) return false;

  HistoryRecord h;
  h.STAMP = historyStamp();
  h.ACTION = change.action;
  h.USER = engine::station().user;
  h.ROLE = change.role;
  h.HOST = engine::station().host;
  h.CHANGED = changedNames(parts);
  // A side whose span is not a whole record stays blank: zeros and blanks.
  if (change.before.size() == TrackRecord::kSize)
    h.BEFORE.decode(std::span<const std::uint8_t, TrackRecord::kSize>(change.before.data(), TrackRecord::kSize));
  if (change.after.size() == TrackRecord::kSize)
    h.AFTER.decode(std::span<const std::uint8_t, TrackRecord::kSize>(change.after.data(), TrackRecord::kSize));
  // A delete's after is blank, so its DOC number comes from the before.
  h.DOC_NUMBER = change.action == kActionDeleted ? h.BEFORE.DOC_NUMBER : h.AFTER.DOC_NUMBER;
  image.resize(HistoryRecord::kSize);
  h.encode(std::span<std::uint8_t, HistoryRecord::kSize>(image.data(), HistoryRecord::kSize));

  // The two explanations, each blank-filled to its half.
  memo.assign(kHistoryMemoSize, ' ');
  std::copy_n(change.beforeMemo.begin(), std::min(change.beforeMemo.size(), kTrackMemoSize), memo.begin());
  std::copy_n(change.afterMemo.begin(), std::min(change.afterMemo.size(), kTrackMemoSize),
              memo.begin() + static_cast<std::ptrdiff_t>(kTrackMemoSize));
  return true;
}

}  // namespace dw
