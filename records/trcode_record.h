/*
 * Describes the fixed 33-byte trouble-code record: TRCODE fills bytes 0–2 and TRDESCRIBE bytes
 * 3–32, and visitFields hands each field's name, offset and member to a visitor.
 */
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/image_codec.h"
#include "records/str.h"

namespace dw {

// The TRCODE record (prefix TRC): one trouble code. 33 bytes.
struct TrcodeRecord {
  static constexpr std::size_t kSize = 33;
  using Image = std::array<std::uint8_t, kSize>;

  Str<3> TRCODE;
  Str<30> TRDESCRIBE;

  template <class Rec, class Visitor>
  static void visitFields(Rec& r, Visitor&& v) {
    v("TRCODE", 0, r.TRCODE);
    v("TRDESCRIBE", 3, r.TRDESCRIBE);
  }

  void encode(std::span<std::uint8_t, kSize> out) const;
  Image image() const;
  void decode(std::span<const std::uint8_t, kSize> in);
  void clear(ClearTo to = ClearTo::Blank);
  // Two records are equal exactly when their encoded byte images match.
  bool operator==(const TrcodeRecord& o) const { return image() == o.image(); }
};

}  // namespace dw
