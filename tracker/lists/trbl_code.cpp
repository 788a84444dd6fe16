// The trouble codes, by code. Opened only as a look-up from the assignment
// form, where it is also the place the catalogue is kept up to date.
#include "common/cp437.h"
#include "records/record_buffers.h"
#include "tracker/list/browse_list.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x0E;  // yellow on black: window and locator row
constexpr std::uint8_t kFrame = 0x6F;   // bright white on brown
constexpr std::uint8_t kRows = 0x70;    // black on light grey
constexpr std::uint8_t kBar = kWindow;  // the window's colours across the grey rows
constexpr std::uint8_t kShadow = 0x07;  // light grey on black
constexpr int kRowsPerPage = 15;

// 22 x 41 with the shadow; the frame is 21 x 40.
const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 22;
    l.cols = 41;
    l.attr = kWindow;
    l.help = "TRCODE";
    l.draws = {
        FillDraw{1, 1, 21, 40, ' ', kWindow},
        BoxDraw{1, 1, 21, 40, Frame::Double, kFrame},
        TextDraw{2, 11, "Trouble / Code List", kWindow},
        LineDraw{3, 1, 40, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kFrame},
        TextDraw{4, 3, "Locate:", kWindow},
        LineDraw{5, 1, 40, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kFrame},
        FillDraw{6, 2, kRowsPerPage, 38, ' ', kRows},
        ShadowDraw{1, 1, 21, 40, 1, kShadow},
    };
    l.slots = {SlotSpec{4, 11, 3, kWindow}};
    l.fields = {anchorField(4, 11), anchorField(4, 11), rowsField(6, 2, kRowsPerPage, 38, kRows, kBar)};
    return l;
  }();
  return l;
}

ListParams troubleCodes() {
  ListParams p;
  p.file = &TRCODE_FILE;
  p.key = TRC_TRCODE_KEY;
  p.rowsPerPage = kRowsPerPage;
  p.backUp = 3;
  p.columns = {
      {3, Picture::text(3), Var(TRC.TRCODE)},
      {9, Picture::text(30), Var(TRC.TRDESCRIBE)},
  };
  p.locator = {Var(TRC.TRCODE), 3, LocatorConversion::Text};
  p.layout = &layout();
  p.form = UPD_TRCODE;
  p.keyCachePercent = 25;
  return p;
}

}  // namespace

void TRBL_CODE() { runList(troubleCodes()); }

}  // namespace dw
