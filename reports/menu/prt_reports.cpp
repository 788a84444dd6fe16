// The Reports menu: five reports and the way back.
#include <array>

#include "common/cp437.h"
#include "common/menu_loop.h"
#include "common/runtime/field_window.h"
#include "reports/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kScreen = 0x70;     // black on light grey
constexpr std::uint8_t kBox = 0x1F;        // white on blue
constexpr std::uint8_t kShadow = 0x0F;     // white on black
constexpr std::uint8_t kHighlight = 0x0F;

const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.attr = kScreen;
    l.help = "REPORTS";
    l.draws = {
        FillDraw{1, 1, 3, 80, ' ', kScreen},
        FillDraw{4, 1, 17, 28, ' ', kScreen},
        FillDraw{4, 55, 22, 26, ' ', kScreen},
        FillDraw{21, 1, 5, 55, ' ', kScreen},
        FillDraw{4, 29, 17, 27, ' ', kBox},
        BoxDraw{4, 29, 17, 27, Frame::Double, kBox},
        LineDraw{6, 29, 27, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kBox},
        TextDraw{5, 36, "Print Reports", kBox},
        PaintDraw{5, 56, 16, 1, kShadow},
        PaintDraw{21, 31, 1, 26, kShadow},
    };
    l.fields = {
        anchorField(5, 49),
        anchorField(5, 49),
        choiceField(8, 36, Picture{},
                    {{8, 36, "Client List"},
                     {10, 33, "Assignments by Date"},
                     {12, 34, "Problems / Fixes"},
                     {14, 35, "Report TR Codes"},
                     {16, 37, "Time Totals"},
                     {18, 33, "Return to Main Menu"}},
                    kBox, kHighlight),
    };
    return l;
  }();
  return l;
}

}  // namespace

void PRT_REPORTS() {
  // The menu's value: the text of the item chosen, which the loop dispatches on.
  static std::array<char, 32> choice{};
  choice.fill(' ');
  FieldWindow w(layout());
  w.bind(3, Var(choice.data(), static_cast<int>(choice.size())));
  runMenu(w, MenuStyle::Reports, [&](int) {
    // Enter and Tab both leave the item's text in the value; run by it.
    w.update(3);
    std::string_view value(choice.data(), choice.size());
    int item = 0;
    for (int i = 1; i <= 6; ++i)
      if (value.substr(0, value.find_last_not_of(' ') + 1) == w.itemText(3, i)) item = i;
    switch (item) {
      case 1: report::CLIENTS(); return true;
      case 2: report::RPT_DATE(); return true;
      case 3: report::RPT_PROB(); return true;
      case 4: report::RPT_TRCODE(); return true;
      case 5: report::TIME_TAKEN(); return true;
      default: return false;  // "Return to Main Menu"
    }
  });
}

}  // namespace dw
