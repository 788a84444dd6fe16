// The main menu.
#include "common/cp437.h"
#include "common/menu_loop.h"
#include "common/runtime/field_window.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kScreen = 0x70;     // black on light grey
constexpr std::uint8_t kBox = 0x0B;        // light cyan on black
constexpr std::uint8_t kShadow = 0x0F;     // white on black
constexpr std::uint8_t kHighlight = 0x0F;  // white on black

// Built once, on the first call, by the static local's initializer; later calls return the same
// layout.
const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.attr = kScreen;
    l.help = "MN_MENU";
    // The right shadow column 52 lies just past the box's last column (27 + 25 - 1 = 51) and
    // starts one row below the box's top.
    l.draws = {
        FillDraw{1, 1, 25, 80, ' ', kScreen},
        FillDraw{7, 27, 15, 25, ' ', kBox},
        BoxDraw{7, 27, 15, 25, Frame::Double, kBox},
        LineDraw{9, 27, 25, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kBox},
        TextDraw{8, 30, "Assignment Tracker", kBox},
        PaintDraw{8, 52, 13, 1, kShadow},
        PaintDraw{21, 29, 2, 24, kShadow},
    };
    // The choice items are numbered from 1 in the order listed here; MN_MENU's switch dispatches
    // on that numbering.
    l.fields = {
        anchorField(8, 48),
        anchorField(8, 48),
        choiceField(11, 30, Picture{},
                    {{11, 30, "Manage Assignments"},
                     {13, 34, "Client List"},
                     {15, 36, "Reports"},
                     {17, 32, "View Copyright"},
                     {19, 34, "Quit to DOS"}},
                    kScreen, kHighlight),
    };
    return l;
  }();
  return l;
}

}  // namespace

void MN_MENU() {
  FieldWindow w(layout());
  runMenu(w, MenuStyle::Tracking, [](int item) {
    switch (item) {
      case 1: SHOW_ASSIGN(); return true;
      case 2: CLIENTS(); return true;
      case 3: G_RUNPROC("DESKPRNT.EXE"); return true;
      case 4: COPYRIGHT(); return true;
      // Returning false ends runMenu, so any item other than 1 to 4 leaves this menu and control
      // goes back to FST_SCRN's callback.
      default: return false;  // "Quit to DOS": back to the welcome screen
    }
  });
}

}  // namespace dw
