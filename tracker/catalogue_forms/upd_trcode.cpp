// One trouble code added, changed, deleted or shown.
#include <cstdint>

#include "common/cp437.h"
#include "common/runtime/layout.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/form/update_form.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x2F;   // bright white on green
constexpr std::uint8_t kMessage = 0x0F;  // bright white on black
constexpr std::uint8_t kInput = 0x70;    // black on light grey
constexpr std::uint8_t kShadow = 0x07;

// These numbers are positions in l.fields, counted from 1. They must stay in step with the order
// of the fields in that list.
enum Field : int { kFirstAnchor = 1, kCode, kDescription, kLastAnchor, kDeletePrompt };

// 7 x 49 with the shadow; the frame is 6 x 48.
const Layout& layout() {
  // The layout is built on the first call only; every later form uses the same one.
  static const Layout l = [] {
    using namespace cp437;
    using namespace option;
    Layout l;
    l.rows = 7;
    l.cols = 49;
    l.attr = kWindow;
    l.help = "TRCODUPD";
    l.draws = {
        FillDraw{1, 1, 6, 48, ' ', kWindow},
        BoxDraw{1, 1, 6, 48, Frame::Double, kWindow},
        PaintDraw{2, 2, 1, 46, kMessage},
        LineDraw{3, 1, 48, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        TextDraw{4, 3, "Trouble Code:", kWindow},
        TextDraw{5, 3, "Description :", kWindow},
        PaintDraw{4, 17, 2, 31, kInput},
        ShadowDraw{1, 1, 6, 48, 1, kShadow},
    };
    // The form's message line is display slot 1, which is why UPD_TRCODE sets messageSlot to 1.
    l.slots = {SlotSpec{2, 10, 30, kMessage, Align::Centre}};
    FieldSpec code = entryField(4, 17, Picture::text(3), LeadingBlanksRemoved, "", kInput, kInput);
    code.var = Var(TRC.TRCODE);
    FieldSpec description =
        entryField(5, 17, Picture::text(30), LeadingBlanksRemoved | Capitals, "", kInput, kInput);
    description.var = Var(TRC.TRDESCRIBE);
    // The closing anchor and the delete prompt sit in the same place, at row 5, column 47.
    l.fields = {anchorField(2, 40), code, description, anchorField(5, 47), promptField(5, 47)};
    return l;
  }();
  return l;
}

}  // namespace

void UPD_TRCODE() {
  FormFields fields;
  // An add or a change starts editing at the trouble code.
  fields.firstInput = kCode;
  fields.lastAnchor = kLastAnchor;
  fields.deletePrompt = kDeletePrompt;
  fields.messageSlot = 1;
  // Passing the TRCODE file lets the form write its record buffer when it reaches the last anchor.
  UpdateForm form(layout(), fields, {}, FormRecord{&TRCODE_FILE});
  form.run();
}

}  // namespace dw
