// The assignments sub-menu, opened beside the main menu's highlighted item.
#include "common/cp437.h"
#include "common/menu_loop.h"
#include "common/runtime/field_window.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kBody = 0x3F;       // white on cyan
constexpr std::uint8_t kItem = 0x31;       // blue on cyan
constexpr std::uint8_t kHighlight = 0x70;  // black on light grey
constexpr std::uint8_t kShadow = 0x07;     // light grey on black

const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    // The window is one row and one column larger than the 11 by 27 frame, which leaves room for
    // the ShadowDraw around it.
    l.rows = 12;
    l.cols = 28;
    l.attr = kBody;
    l.help = "SUB_MENU";
    l.draws = {
        FillDraw{1, 1, 11, 27, ' ', kBody},
        BoxDraw{1, 1, 11, 27, Frame::Double, kBody},
        LineDraw{3, 1, 27, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kBody},
        TextDraw{2, 7, "Show Assignments", kBody},
        ShadowDraw{1, 1, 11, 27, 1, kShadow},
    };
    // The items are 1 to 3 in the order listed. "Return to Main Menu" is item 3 and reaches the
    // default case in SHOW_ASSIGN.
    l.fields = {
        anchorField(2, 7),
        anchorField(2, 7),
        choiceField(5, 5, Picture{},
                    {{5, 5, "Show Open Problems"}, {7, 5, "Show All Problems"}, {9, 5, "Return to Main Menu"}},
                    kItem, kHighlight),
    };
    return l;
  }();
  return l;
}

}  // namespace

void SHOW_ASSIGN() {
  FieldWindow w(layout());
  // After either list the callback returns true and the sub-menu is offered again. Returning false
  // closes it and MN_MENU's menu resumes.
  runMenu(w, MenuStyle::Tracking, [](int item) {
    switch (item) {
      case 1: SHO_DATE(); return true;
      case 2: SHO_DOC(); return true;
      default: return false;
    }
  });
}

}  // namespace dw
