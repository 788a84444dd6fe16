/*
 * Turns one history entry into CSV rows: changedParts compares the before and after TRACK images
 * and the two memo halves, and each part it returns becomes one row ending in the part's label,
 * old value and new value. historyHeader names the columns in that row order.
 */
#include "reports/export/history_rows.h"

#include "records/history_change.h"
#include "reports/export/csv_text.h"

namespace dw {
namespace {

// With raw set, the formula guard is skipped.
std::string textCell(std::string_view stored, bool raw) {
  std::string text = csv::textField(stored);
  return raw ? text : csv::spreadsheetSafe(std::move(text));
}

// One TRACK field as the export writes it: dates as dates, numbers plain.
std::string fieldCell(const TrackRecord& r, int field, bool raw) {
  std::string out;
  int n = 0;
  TrackRecord::visitFields(r, [&](std::string_view name, std::size_t, const auto& member) {
    // Members are counted in visitFields order, and only the one at position field is written, so
    // an index past the last member leaves the cell empty.
    if (n++ != field) return;
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, double>) {
      out = name == "DATE" || name == "DATE_FIX" ? csv::dateField(member) : csv::numberField(member);
    } else {
      out = textCell(member.view(), raw);
    }
  });
  return out;
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::vector<std::string> historyHeader() { return {"TIME", "USER", "HOST", "DOC", "ACTION", "FIELD", "OLD", "NEW"}; }

void appendHistoryRows(std::string& chunk, const HistoryRecord& e, const HistoryMemo& memo, bool raw) {
  const bool added = e.ACTION == kActionAdded, deleted = e.ACTION == kActionDeleted;
  // An add has no before side and a delete has no after side. That side reaches changedParts as
  // empty bytes, and its column is left blank.
  const std::string before = added ? std::string() : std::string(reinterpret_cast<const char*>(e.BEFORE.image().data()), TrackRecord::kSize);
  const std::string after = deleted ? std::string() : std::string(reinterpret_cast<const char*>(e.AFTER.image().data()), TrackRecord::kSize);
  // The memo holds the before text in its first kTrackMemoSize bytes and the after text in the
  // rest.
  const std::string memoBefore = added ? std::string() : memo.str().substr(0, kTrackMemoSize);
  const std::string memoAfter = deleted ? std::string() : memo.str().substr(kTrackMemoSize);
  const std::vector<TrackPart> parts = changedParts(bytesOf(before), bytesOf(memoBefore), bytesOf(after), bytesOf(memoAfter));
  std::vector<std::string> row;
  for (const TrackPart& p : parts) {
    row = {csv::textField(e.STAMP.view()), textCell(e.USER.view(), raw), textCell(e.HOST.view(), raw),
           csv::numberField(e.DOC_NUMBER), csv::textField(e.ACTION.view()), std::string(p.label)};
    const bool memoPart = p.field == kExplanation;
    row.push_back(added ? std::string()
                  : memoPart ? textCell(memoBefore, raw)
                             : fieldCell(e.BEFORE, p.field, raw));
    row.push_back(deleted ? std::string()
                  : memoPart ? textCell(memoAfter, raw)
                             : fieldCell(e.AFTER, p.field, raw));
    csv::appendRow(chunk, row);
  }
}

}  // namespace dw
