// The expanded explanation: the memo of the assignment in hand, edited in a
// window beside the input the user was on. It writes nothing itself; the
// assignment form stores the text with its record.
#include <cstdint>

#include "common/cp437.h"
#include "common/runtime/layout.h"
#include "records/record_buffers.h"
#include "tracker/form/update_form.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kFrame = 0x0F;   // bright white on black
constexpr std::uint8_t kTitle = 0x0E;   // yellow on black
constexpr std::uint8_t kText = 0x17;    // light grey on blue
constexpr std::uint8_t kEdited = 0x0F;  // bright white on black
constexpr std::uint8_t kShadow = 0x07;

const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 20;
    l.cols = 48;
    l.attr = kFrame;
    l.draws = {
        FillDraw{1, 1, 19, 47, ' ', kFrame},
        BoxDraw{1, 1, 19, 47, Frame::Double, kFrame},
        PaintDraw{2, 2, 1, 45, kTitle},
        TextDraw{2, 7, "Enter an Expanded Explanation Here", kTitle},
        LineDraw{3, 1, 47, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kFrame},
        FillDraw{4, 2, 15, 45, ' ', kText},
        ShadowDraw{1, 1, 19, 47, 1, kShadow},
    };
    FieldSpec text = memoField(4, 2, 15, 45, kText, kEdited, kTrackMemoSize);
    // The memo buffer is a blank-filled STRING: the editor gets the text
    // without the fill, and gives back exactly what was typed, filled again.
    text.var = Var(TRA_MEMO);
    l.fields = {
        anchorField(2, 41),
        text,
        anchorField(4, 47),
        promptField(4, 47),
    };
    return l;
  }();
  return l;
}

}  // namespace

void EXPAND() {
  const TrackMemo starting = TRA_MEMO;
  FormFields fields;
  fields.firstInput = 2;
  fields.lastAnchor = 3;
  fields.deletePrompt = 4;
  UpdateForm form(layout(), fields, UpdateForm::Hooks{});
  // Reaching the last anchor returns the text as edited; every other way
  // out (the user chose to lose the changes, or made none) leaves the
  // explanation as it was when the editor opened.
  if (!form.run()) TRA_MEMO = starting;
}

}  // namespace dw
