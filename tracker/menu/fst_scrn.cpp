// The welcome screen: the program's outermost state. Leaving it ends the program.
#include "common/cp437.h"
#include "common/keyboard_notice.h"
#include "common/screen.h"
#include "common/menu_loop.h"
#include "common/runtime/field_window.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kBody = 0x0E;    // yellow on black
constexpr std::uint8_t kFrame = 0x1F;   // white on blue
constexpr std::uint8_t kName = 0x0B;    // light cyan on black
constexpr std::uint8_t kNotice = 0x3F;  // white on cyan

const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 16;
    l.cols = 65;
    l.attr = kBody;
    l.draws = {
        FillDraw{1, 1, 16, 65, ' ', kBody},
        BoxDraw{1, 1, 16, 65, Frame::Double, kFrame},
        LineDraw{3, 1, 65, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kFrame},
        LineDraw{10, 1, 65, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kFrame},
        LineDraw{14, 1, 65, DblTeeRight, DblHorizontal, DblTeeLeft, kFrame},
        // The product name in a single outer and a double inner frame.
        BoxDraw{4, 29, 6, 28, Frame::Single, kName},
        BoxDraw{5, 31, 4, 24, Frame::Double, kName},
        TextDraw{6, 39, "Deskwatch", kName},
        // The notice block.
        FillDraw{11, 2, 3, 63, ' ', kNotice},
        TextDraw{15, 15, "Press", kBody},
        TextDraw{15, 27, "to Continue,", kBody},
        TextDraw{15, 44, "to Quit", kBody},
    };
    const char* notice[] = {"Deskwatch keeps the problems and assignments of a",
                            "support desk, shared by every station of the team.",
                            "Written by the Deskwatch team.  F1 shows help on later screens."};
    for (int i = 0; i < 3; ++i) {
      std::string t = notice[i];
      l.draws.push_back(TextDraw{11 + i, 2 + (63 - static_cast<int>(t.size())) / 2, t, kNotice});
    }
    for (int i = 0; i < 6; ++i) l.draws.push_back(TextDraw{4 + i, 3 + 2 * i, "Welcome", kName});
    l.fields = {
        anchorField(2, 2),
        anchorField(2, 2),
        // The highlight has the window's own colours: it cannot be seen.
        choiceField(15, 21, Picture{}, {{15, 21, "Enter"}, {15, 40, "Esc"}}, kBody, kBody),
    };
    return l;
  }();
  return l;
}

}  // namespace

void FST_SCRN() {
  // A terminal that sends Ctrl-Enter, Ctrl-Esc and Ctrl-M as Enter and Esc
  // is told once, on line 25 under the first welcome screen, which keys to
  // use; going on to the main menu takes the notice away.
  static bool noticeGiven = false;
  bool noticeShown = !noticeGiven && showKeyboardNotice();
  noticeGiven = true;
  FieldWindow w(layout());
  runMenu(w, MenuStyle::Tracking, [&noticeShown](int item) {
    if (item == 1) {
      if (noticeShown) {
        screen().blank(kRows, 1, 1, kCols);
        noticeShown = false;
      }
      MN_MENU();
      return true;
    }
    return false;  // "Esc": the program ends
  });
}

}  // namespace dw
