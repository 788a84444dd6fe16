#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/image_codec.h"
#include "records/str.h"

namespace dw {

// The TRACK record (prefix TRA): one assignment. 352 bytes, 16 fields.
struct TrackRecord {
  static constexpr std::size_t kSize = 352;
  using Image = std::array<std::uint8_t, kSize>;

  double LAN = 0;
  double DOC_NUMBER = 0;
  double DATE = 0;  // day number, 0 = no date
  double TR_CODE = 0;
  Str<15> CLIENT_LN;
  double PRIORITY = 0;
  Str<8> REASSIGN;
  double DATE_FIX = 0;  // day number, 0 = no date
  double TOTAL_TIME = 0;
  Str<3> FIXED;  // "YES" / "NO"
  Str<45> PROBLEM;
  Str<45> PROBLEM2;
  Str<45> COMMENT1;
  Str<45> COMMENT2;
  Str<45> COMMENT3;
  Str<45> COMMENT4;

  // The one list of the fields with their offsets in the image.
  template <class Rec, class Visitor>
  static void visitFields(Rec& r, Visitor&& v) {
    v("LAN", 0, r.LAN);
    v("DOC_NUMBER", 8, r.DOC_NUMBER);
    v("DATE", 16, r.DATE);
    v("TR_CODE", 24, r.TR_CODE);
    v("CLIENT_LN", 32, r.CLIENT_LN);
    v("PRIORITY", 47, r.PRIORITY);
    v("REASSIGN", 55, r.REASSIGN);
    v("DATE_FIX", 63, r.DATE_FIX);
    v("TOTAL_TIME", 71, r.TOTAL_TIME);
    v("FIXED", 79, r.FIXED);
    v("PROBLEM", 82, r.PROBLEM);
    v("PROBLEM2", 127, r.PROBLEM2);
    v("COMMENT1", 172, r.COMMENT1);
    v("COMMENT2", 217, r.COMMENT2);
    v("COMMENT3", 262, r.COMMENT3);
    v("COMMENT4", 307, r.COMMENT4);
  }

  void encode(std::span<std::uint8_t, kSize> out) const;
  Image image() const;
  void decode(std::span<const std::uint8_t, kSize> in);
  void clear(ClearTo to = ClearTo::Blank);
  // Equal byte images ("differs in any byte" is the test of a changed record).
  bool operator==(const TrackRecord& o) const { return image() == o.image(); }
};

// TRACK's memo EXPAND (the expanded explanation): a separate buffer of 5535
// code page 437 bytes, blank-filled like a STRING; line breaks are CR LF.
inline constexpr std::size_t kTrackMemoSize = 5535;
using TrackMemo = Str<kTrackMemoSize>;

}  // namespace dw
