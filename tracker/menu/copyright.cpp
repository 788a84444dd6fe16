// The maker's notice: a form with no record behind it, waiting at its prompt.
#include "common/cp437.h"
#include "common/runtime/field_window.h"
#include "tracker/form/update_form.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kBody = 0x70;    // black on light grey
constexpr std::uint8_t kFrame = 0x0F;   // white on black
constexpr std::uint8_t kPrompt = 0x8B;  // blinking light cyan on black
constexpr std::uint8_t kShadow = 0x07;

const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.row = 2;
    l.col = 4;
    l.rows = 11;
    l.cols = 45;
    l.attr = kBody;
    l.draws = {
        FillDraw{1, 1, 10, 44, ' ', kBody},
        BoxDraw{1, 1, 10, 44, Frame::Double, kFrame},
        LineDraw{8, 1, 44, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kFrame},
        ShadowDraw{1, 1, 10, 44, 1, kShadow},
    };
    const char* notice[] = {"Deskwatch", "Problem and assignment tracker",
                            "Written by the Deskwatch team", "for support desks everywhere.",
                            "Data stays in your current directory."};
    for (int i = 0; i < 5; ++i) {
      std::string t = notice[i];
      l.draws.push_back(TextDraw{2 + i, 2 + (42 - static_cast<int>(t.size())) / 2, t, kBody});
    }
    // Anchor, last anchor, prompt: with no record action the form goes
    // straight to the prompt, and Enter there reaches the last anchor.
    l.fields = {
        anchorField(9, 11),
        anchorField(9, 11),
        promptField(9, 11, "Press any Key to Continue", kPrompt),
    };
    return l;
  }();
  return l;
}

}  // namespace

void COPYRIGHT() {
  FormFields fields;
  fields.firstInput = 3;
  fields.lastAnchor = 2;
  fields.deletePrompt = 3;
  // ACTION is 0 here: the form writes nothing and leaves the record buffers alone.
  UpdateForm form(layout(), fields, UpdateForm::Hooks{});
  form.run();
}

}  // namespace dw
