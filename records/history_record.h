#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/layout.h"
#include "records/image_codec.h"
#include "records/str.h"
#include "records/track_record.h"

// The HISTORY record (prefix HIS): one saved change of an assignment, written
// by the engine in the same transaction as the change itself. Programs only
// read it. 946 bytes: who, when and what, then the whole TRACK record as it
// was before the change and as it is after it (blank for an add's before and
// a delete's after).
namespace dw {

struct HistoryRecord {
  static constexpr std::size_t kSize = 946;
  using Image = std::array<std::uint8_t, kSize>;

  Str<19> STAMP;       // "YYYY-MM-DD HH:MM:SS", the station's local time
  double DOC_NUMBER = 0;  // after the change; before it for a delete
  Str<7> ACTION;       // "ADDED", "CHANGED", "DELETED"
  Str<32> USER;        // the station user's login name
  Str<32> ROLE;        // the database role; blank on files
  Str<64> HOST;        // the station's host name
  Str<80> CHANGED;     // "Fixed, Priority, Explanation", cut with "..."
  TrackRecord BEFORE;  // columns B_LAN, B_DOC_NUMBER, ...
  TrackRecord AFTER;   // columns A_LAN, A_DOC_NUMBER, ...

  static constexpr std::size_t kBeforeOffset = 242;
  static constexpr std::size_t kAfterOffset = kBeforeOffset + TrackRecord::kSize;

  // The TRACK fields of one side, named with a prefix and moved by the
  // side's offset, so the one field list of TRACK serves both sides.
  template <class Visitor>
  struct Side {
    Visitor& v;
    std::string_view prefix;
    std::size_t base;
    template <class T>
    void operator()(std::string_view name, std::size_t off, T& member) const {
      std::string full(prefix);
      full += name;
      v(std::string_view(full), base + off, member);
    }
  };

  template <class Rec, class Visitor>
  static void visitFields(Rec& r, Visitor&& v) {
    v("STAMP", 0, r.STAMP);
    v("DOC_NUMBER", 19, r.DOC_NUMBER);
    v("ACTION", 27, r.ACTION);
    v("USER", 34, r.USER);
    v("ROLE", 66, r.ROLE);
    v("HOST", 98, r.HOST);
    v("CHANGED", 162, r.CHANGED);
    TrackRecord::visitFields(r.BEFORE, Side<Visitor>{v, "B_", kBeforeOffset});
    TrackRecord::visitFields(r.AFTER, Side<Visitor>{v, "A_", kAfterOffset});
  }

  void encode(std::span<std::uint8_t, kSize> out) const;
  Image image() const;
  void decode(std::span<const std::uint8_t, kSize> in);
  void clear(ClearTo to = ClearTo::Blank);
};

// HISTORY's memo: the explanation before the change (the first 5535 bytes)
// and after it (the next 5535), each blank-filled.
inline constexpr std::size_t kHistoryMemoSize = 2 * kTrackMemoSize;
using HistoryMemo = Str<kHistoryMemoSize>;

inline TrackMemo memoBefore(const HistoryMemo& m) { return TrackMemo(m.view().substr(0, kTrackMemoSize)); }
inline TrackMemo memoAfter(const HistoryMemo& m) { return TrackMemo(m.view().substr(kTrackMemoSize)); }
inline HistoryMemo historyMemo(const TrackMemo& before, const TrackMemo& after) {
  return HistoryMemo(before.str() + after.str());
}

// The texts of ACTION.
inline constexpr std::string_view kActionAdded = engine::kHistoryAdded;
inline constexpr std::string_view kActionChanged = engine::kHistoryChanged;
inline constexpr std::string_view kActionDeleted = engine::kHistoryDeleted;

}  // namespace dw
