/*
 * Compares two versions of an assignment part by part and names the parts that differ.
 * trackParts() fixes the parts in form order, with the explanation last. changedParts() walks that
 * list, comparing each TRACK field's bytes at its image offset and the explanation as blank-filled
 * memo text. changedNames() joins the result into the text of CHANGED.
 */
#include "records/history_change.h"

#include <algorithm>
#include <cstring>

#include "records/track_record.h"

namespace dw {
namespace {

struct Bytes {
  const std::uint8_t* data;  // null: blank
  std::size_t size;
};

// The field's bytes in an image (blank record: zeros for REALs, blanks for
// STRINGs), compared as the engine stores them.
bool fieldDiffers(TrackBytes a, TrackBytes b, int field) {
  static const TrackRecord::Image blank = TrackRecord{}.image();
  std::size_t offset = 0, width = 0;
  int n = 0;
  TrackRecord probe;
  // Finds offset and width by counting visitFields calls, so a TraField number must match its
  // position in that list: PRIORITY, number 5, gives offset 47 and width 8. A number matching no
  // field leaves width 0, which compares as equal.
  TrackRecord::visitFields(probe, [&](std::string_view, std::size_t off, const auto& member) {
    if (n++ == field) {
      offset = off;
      width = sizeof(member);
    }
  });
  // A span shorter than a whole record is read as the blank image, so an add's empty before
  // differs only where the new record is filled.
  const std::uint8_t* pa = a.size() >= TrackRecord::kSize ? a.data() : blank.data();
  const std::uint8_t* pb = b.size() >= TrackRecord::kSize ? b.data() : blank.data();
  return std::memcmp(pa + offset, pb + offset, width) != 0;
}

// A memo compares blank-filled: a shorter one is the same as one padded
// with blanks.
bool memoDiffers(TrackBytes a, TrackBytes b) {
  // "AB" against "AB " gives no difference; against "ABC" the third byte, a blank against 'C',
  // differs.
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t ca = i < a.size() ? a[i] : ' ';
    const std::uint8_t cb = i < b.size() ? b[i] : ' ';
    if (ca != cb) return true;
  }
  return false;
}

}  // namespace

const std::vector<TrackPart>& trackParts() {
  using F = TraField;
  static const std::vector<TrackPart> parts = {
      {static_cast<int>(F::DATE), "Date", "Date"},
      {static_cast<int>(F::PRIORITY), "Priority", "Priority"},
      {static_cast<int>(F::LAN), "LAN", "LAN"},
      {static_cast<int>(F::DOC_NUMBER), "DOC No.", "DOC No."},
      {static_cast<int>(F::CLIENT_LN), "Customer", "Customer"},
      {static_cast<int>(F::TR_CODE), "TR Code", "TR Code"},
      {static_cast<int>(F::PROBLEM), "Problem", "Problem"},
      {static_cast<int>(F::PROBLEM2), "Problem", "Problem line 2"},
      {static_cast<int>(F::REASSIGN), "Reassigned To", "Reassigned To"},
      {static_cast<int>(F::FIXED), "Fixed", "Fixed"},
      {static_cast<int>(F::DATE_FIX), "Date Fixed", "Date Fixed"},
      {static_cast<int>(F::TOTAL_TIME), "Minutes", "Minutes"},
      {static_cast<int>(F::COMMENT1), "Solution", "Solution"},
      {static_cast<int>(F::COMMENT2), "Solution", "Solution line 2"},
      {static_cast<int>(F::COMMENT3), "Solution", "Solution line 3"},
      {static_cast<int>(F::COMMENT4), "Solution", "Solution line 4"},
      {kExplanation, "Explanation", "Explanation"},
  };
  return parts;
}

const TrackPart& trackPart(int field) {
  for (const TrackPart& p : trackParts())
    if (p.field == field) return p;
  // An unknown number gets the last part, the explanation.
  return trackParts().back();
}

std::vector<TrackPart> changedParts(TrackBytes before, TrackBytes beforeMemo, TrackBytes after, TrackBytes afterMemo) {
  std::vector<TrackPart> out;
  for (const TrackPart& p : trackParts()) {
    const bool differs = p.field == kExplanation ? memoDiffers(beforeMemo, afterMemo) : fieldDiffers(before, after, p.field);
    if (differs) out.push_back(p);
  }
  return out;
}

std::string changedNames(const std::vector<TrackPart>& parts, std::size_t width) {
  std::string s;
  std::string_view last;
  for (const TrackPart& p : parts) {
    // Parts sharing a name are adjacent in trackParts(), so skipping only a repeat of the previous
    // name lists each name once: COMMENT1 and COMMENT3 give one "Solution".
    if (p.name == last) continue;
    last = p.name;
    if (!s.empty()) s += ", ";
    s += p.name;
  }
  // 85 characters at width 80 keep 77 plus "...", 80 in all; a width under 3 gives "..." alone.
  if (s.size() > width) s = s.substr(0, width >= 3 ? width - 3 : 0) + "...";
  return s;
}

}  // namespace dw
