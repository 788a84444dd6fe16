/*
 * Builds what the version window compares: for each part of an assignment record, its name, its
 * value as the form shows it in the earlier version and now, and whether the two differ. Which
 * fields differ comes from changedParts run on the two record images, so a mark follows that
 * comparison and not a comparison of the shown texts. versionRecord and versionMemo choose which
 * side of a history entry is shown: the before image for a deletion, the after image otherwise.
 * The explanation is not a row, so memoText and explanationsDiffer handle the memo on its own.
 */
#include "tracker/history/version_rows.h"

#include <type_traits>

#include "common/picture.h"
#include "records/history_change.h"
#include "records/keys.h"

namespace dw {
namespace {

// The picture the assignment form shows a field with.
Picture formPicture(TraField f) {
  switch (f) {
    case TraField::DATE:
    case TraField::DATE_FIX: return Picture::date();
    case TraField::PRIORITY:
    case TraField::LAN: return Picture::digits(2);
    case TraField::DOC_NUMBER: return Picture::digits(4);
    case TraField::TR_CODE:
    case TraField::TOTAL_TIME: return Picture::digits(3);
    case TraField::CLIENT_LN: return Picture::text(15);
    case TraField::REASSIGN: return Picture::text(8);
    case TraField::FIXED: return Picture::text(3);
    // Any field not listed here is shown as a 45-character text.
    default: return Picture::text(45);
  }
}

// A field's value as the form shows it, trailing blanks dropped: a number
// right-aligned in its digits, a date as mm/dd/yy (blank when there is none).
std::string shown(const TrackRecord& r, int field) {
  std::string text;
  int n = 0;
  // visitFields walks the members in order, and the counter n picks the one whose index equals
  // `field`, so `field` serves both as a member index and as a TraField.
  TrackRecord::visitFields(r, [&](std::string_view, std::size_t, const auto& member) {
    if (n++ != field) return;
    const Picture p = formPicture(static_cast<TraField>(field));
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, double>) {
      // A date with no value shows blank here, while the list shows its two slashes.
      text = p.kind == PictureKind::Date ? formatDate(member, NoDate::Blank) : formatValue(p, member);
    } else {
      text = std::string(member.view());
    }
  });
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::vector<VersionRow> versionRows(const TrackRecord& version, const TrackRecord& now) {
  const TrackRecord::Image a = version.image();
  const TrackRecord::Image b = now.image();
  const std::vector<TrackPart> changed = changedParts(a, {}, b, {});
  std::vector<VersionRow> rows;
  std::string_view lastName;
  // Parts that share a name put it on the first row of the run only: parts named A, A, B give the
  // names "A", "", "B".
  for (const TrackPart& p : trackParts()) {
    if (p.field == kExplanation) continue;
    VersionRow row;
    if (p.name != lastName) row.name = std::string(p.name);
    lastName = p.name;
    row.version = shown(version, p.field);
    row.now = shown(now, p.field);
    // A row is marked when any changed part carries its field, so every part of one field is
    // marked together.
    for (const TrackPart& c : changed) row.differs = row.differs || c.field == p.field;
    rows.push_back(std::move(row));
  }
  return rows;
}

bool explanationsDiffer(const TrackMemo& version, const TrackMemo& now) {
  // Both sides get the same blank record image, so only the memo bytes can differ and only the
  // explanation can be found changed.
  const TrackRecord blank;
  const TrackRecord::Image image = blank.image();
  const auto bytes = [](const TrackMemo& m) {
    return TrackBytes(reinterpret_cast<const std::uint8_t*>(m.view().data()), m.view().size());
  };
  for (const TrackPart& p : changedParts(image, bytes(version), image, bytes(now)))
    if (p.field == kExplanation) return true;
  return false;
}

TrackRecord versionRecord(const HistoryRecord& entry) {
  return entry.ACTION.trimmedView() == kActionDeleted ? entry.BEFORE : entry.AFTER;
}

TrackMemo versionMemo(const HistoryRecord& entry, const HistoryMemo& memo) {
  return entry.ACTION.trimmedView() == kActionDeleted ? memoBefore(memo) : memoAfter(memo);
}

std::string memoText(const TrackMemo& memo) {
  std::string_view t = memo.view();
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.remove_suffix(1);
  return std::string(t);
}

}  // namespace dw
