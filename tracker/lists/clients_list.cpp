// The clients, by last name: from the main menu, and as the look-up of the
// assignment form's customer.
#include "common/cp437.h"
#include "records/record_buffers.h"
#include "tracker/list/browse_list.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x6E;   // yellow on brown: window and frame
constexpr std::uint8_t kTitle = 0x0E;    // yellow on black: title and heading rows
constexpr std::uint8_t kLocator = 0x1E;  // yellow on blue
constexpr std::uint8_t kRows = 0x70;     // black on light grey
constexpr std::uint8_t kBar = kWindow;   // the window's colours across the grey rows
constexpr std::uint8_t kShadow = 0x07;   // light grey on black
constexpr int kRowsPerPage = 13;

// 20 x 30 with the shadow; the frame is 19 x 29.
const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 20;
    l.cols = 30;
    l.attr = kWindow;
    l.help = "CLIENTT";
    l.draws = {
        FillDraw{1, 1, 19, 29, ' ', kWindow},
        BoxDraw{1, 1, 19, 29, Frame::Double, kWindow},
        FillDraw{2, 2, 1, 27, ' ', kTitle},
        TextDraw{2, 8, "Client Tracker", kTitle},
        FillDraw{3, 2, 1, 27, ' ', kLocator},
        TextDraw{3, 4, "Locate :", kLocator},
        LineDraw{4, 1, 29, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        FillDraw{5, 2, 1, 27, ' ', kTitle},
        TextDraw{5, 6, "Last Name", kTitle},
        TextDraw{5, 21, "Phone", kTitle},
        FillDraw{6, 2, kRowsPerPage, 27, ' ', kRows},
        ShadowDraw{1, 1, 19, 29, 1, kShadow},
    };
    l.slots = {SlotSpec{3, 13, 15, kLocator}};
    l.fields = {anchorField(3, 13), anchorField(3, 13), rowsField(6, 2, kRowsPerPage, 27, kRows, kBar)};
    return l;
  }();
  return l;
}

ListParams clients() {
  ListParams p;
  p.file = &CLIENTS_FILE;
  p.key = CLI_NAMES2;
  p.rowsPerPage = kRowsPerPage;
  p.backUp = 3;
  p.columns = {
      {3, Picture::text(15), Var(CLI.CLIENT_LN)},
      {20, Picture::text(8), Var(CLI.PHONE)},
  };
  p.locator = {Var(CLI.CLIENT_LN), 15, LocatorConversion::Text};
  p.layout = &layout();
  p.form = UPD_CLIENT;
  p.keyCachePercent = 25;
  return p;
}

}  // namespace

void CLIENTS() { runList(clients()); }

}  // namespace dw
