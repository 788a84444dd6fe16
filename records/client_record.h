/*
 * Fixed layout of the 265-byte CLIENTS record: eleven text fields laid end to end in the image.
 * They run from CLIENT_LN at offset 0 (15 bytes) to QNOTE4 at offset 220 (45 bytes, ending at
 * 265). Equality compares image() results, so two records are equal when every byte of their
 * images matches.
 */
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "records/image_codec.h"
#include "records/str.h"

namespace dw {

// The CLIENTS record (prefix CLI): one user of the network. 265 bytes.
struct ClientRecord {
  static constexpr std::size_t kSize = 265;
  using Image = std::array<std::uint8_t, kSize>;

  Str<15> CLIENT_LN;
  Str<20> FIRST_NAME;
  Str<15> SUPERVISOR;
  Str<4> MAIL_STATION;
  Str<20> LOCATION;
  Str<3> ADDMINISTR;  // "YES" / "NO"
  Str<8> PHONE;
  Str<45> QNOTE1;
  Str<45> QNOTE2;
  Str<45> QNOTE3;
  Str<45> QNOTE4;

  // Serves const and non-const records alike. Each call passes the column name, the byte offset
  // and the field. Each offset is the previous offset plus that field's width; for example,
  // FIRST_NAME is at 15 + 20 = 35 before SUPERVISOR.
  template <class Rec, class Visitor>
  static void visitFields(Rec& r, Visitor&& v) {
    v("CLIENT_LN", 0, r.CLIENT_LN);
    v("FIRST_NAME", 15, r.FIRST_NAME);
    v("SUPERVISOR", 35, r.SUPERVISOR);
    v("MAIL_STATION", 50, r.MAIL_STATION);
    v("LOCATION", 54, r.LOCATION);
    v("ADDMINISTR", 74, r.ADDMINISTR);
    v("PHONE", 77, r.PHONE);
    v("QNOTE1", 85, r.QNOTE1);
    v("QNOTE2", 130, r.QNOTE2);
    v("QNOTE3", 175, r.QNOTE3);
    v("QNOTE4", 220, r.QNOTE4);
  }

  void encode(std::span<std::uint8_t, kSize> out) const;
  Image image() const;
  void decode(std::span<const std::uint8_t, kSize> in);
  void clear(ClearTo to = ClearTo::Blank);
  bool operator==(const ClientRecord& o) const { return image() == o.image(); }
};

}  // namespace dw
