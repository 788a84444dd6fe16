/*
 * Gives each record type encode, image, decode and clear by passing the image visitors to that
 * type's field list, so the byte layout comes only from the offsets in visitFields.
 */
#include "records/client_record.h"
#include "records/history_record.h"
#include "records/track_record.h"
#include "records/trcode_record.h"

// encode/decode/clear of the records, all driven by their field lists.
namespace dw {
namespace {

// The public functions' fixed-extent spans guarantee kSize bytes, so the raw pointer is touched
// only at the listed offsets.
template <class Rec>
void encodeImage(const Rec& r, std::uint8_t* out) {
  Rec::visitFields(r, image::Writer{out});
}
template <class Rec>
void decodeImage(Rec& r, const std::uint8_t* in) {
  Rec::visitFields(r, image::Reader{in});
}

}  // namespace

// image() starts from a zeroed array, so bytes no field covers are zero; clear() applies the
// Clearer with the chosen blank, low or high values.
#define DW_RECORD_IMAGE_FUNCTIONS(Rec)                                                         \
  void Rec::encode(std::span<std::uint8_t, kSize> out) const { encodeImage(*this, out.data()); } \
  Rec::Image Rec::image() const {                                                              \
    Image img{};                                                                               \
    encodeImage(*this, img.data());                                                            \
    return img;                                                                                \
  }                                                                                            \
  void Rec::decode(std::span<const std::uint8_t, kSize> in) { decodeImage(*this, in.data()); }  \
  void Rec::clear(ClearTo to) { visitFields(*this, image::Clearer{to}); }

DW_RECORD_IMAGE_FUNCTIONS(TrackRecord)
DW_RECORD_IMAGE_FUNCTIONS(ClientRecord)
DW_RECORD_IMAGE_FUNCTIONS(TrcodeRecord)
DW_RECORD_IMAGE_FUNCTIONS(HistoryRecord)

#undef DW_RECORD_IMAGE_FUNCTIONS

}  // namespace dw
