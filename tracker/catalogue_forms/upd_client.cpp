// One client added, changed, deleted or shown. The two comment lines the form
// does not show travel along in the record buffer, so a change keeps them.
#include <cstdint>

#include "common/cp437.h"
#include "common/runtime/layout.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/form/update_form.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x4F;  // bright white on red
constexpr std::uint8_t kLabel = 0x74;   // red on light grey
constexpr std::uint8_t kInput = 0x70;   // black on light grey
constexpr std::uint8_t kBand = 0x0E;    // yellow on black: message, comment labels, administrator row
constexpr std::uint8_t kChoice = 0x1E;  // yellow on blue
constexpr std::uint8_t kShadow = 0x07;

enum Field : int {
  kFirstAnchor = 1,
  kLastName,
  kFirstName,
  kLocation,
  kStation,
  kPhone,
  kSupervisor,
  kNote1,
  kNote2,
  kAdministrator,
  kLastAnchor,
  kDeletePrompt,
};

// 14 x 64 with the shadow; the frame is 13 x 63.
const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    using namespace option;
    Layout l;
    l.rows = 14;
    l.cols = 64;
    l.attr = kWindow;
    l.draws = {
        FillDraw{1, 1, 13, 63, ' ', kWindow},
        BoxDraw{1, 1, 13, 63, Frame::Double, kWindow},
        PaintDraw{2, 2, 1, 61, kBand},
        LineDraw{3, 1, 63, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        PaintDraw{4, 3, 4, 20, kLabel},
        TextDraw{4, 4, "Client (Last/First)", kLabel},
        TextDraw{5, 4, "Location", kLabel},
        TextDraw{6, 4, "Station", kLabel},
        TextDraw{7, 4, "Supervisor", kLabel},
        VLineDraw{4, 23, 4, Vertical, kWindow},
        PaintDraw{4, 24, 4, 39, kInput},
        TextDraw{4, 40, "/", kInput},
        TextDraw{6, 32, "Phone :", kInput},
        // The comment labels sit in the corner this line turns.
        LineDraw{8, 3, 13, Horizontal, Horizontal, TopRight, kWindow},
        LineDraw{8, 17, 45, Horizontal, Horizontal, Horizontal, kWindow},
        PaintDraw{9, 3, 2, 12, kBand},
        TextDraw{9, 4, "Comment -->", kBand},
        TextDraw{10, 4, "Comment -->", kBand},
        VLineDraw{9, 15, 2, Vertical, kWindow},
        PaintDraw{9, 17, 2, 45, kInput},
        LineDraw{11, 1, 63, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        PaintDraw{12, 2, 1, 61, kBand},
        PaintDraw{12, 41, 1, 6, kChoice},  // the gap between YES and NO too
        TextDraw{12, 21, "Administrator :", kBand},
        ShadowDraw{1, 1, 13, 63, 1, kShadow},
    };
    l.slots = {SlotSpec{2, 18, 30, kBand, Align::Centre}};

    const auto entry = [](int row, int col, int width, unsigned opts, const char* help, Var var) {
      FieldSpec f = entryField(row, col, Picture::text(width), opts, help, kInput, kInput);
      f.var = var;
      return f;
    };
    FieldSpec administrator = choiceField(12, 37, Picture::text(3), {{12, 41, "YES"}, {12, 45, "NO"}}, kChoice,
                                          kInput, YesNo, "", kBand, kInput);
    administrator.var = Var(CLI.ADDMINISTR);
    l.fields = {
        anchorField(2, 48),
        entry(4, 24, 15, LeadingBlanksRemoved, "", CLI.CLIENT_LN),
        entry(4, 42, 20, LeadingBlanksRemoved, "", CLI.FIRST_NAME),
        entry(5, 24, 20, LeadingBlanksRemoved, "", CLI.LOCATION),
        entry(6, 24, 4, LeadingBlanksRemoved, "", CLI.MAIL_STATION),
        entry(6, 40, 8, LeadingBlanksRemoved, "", CLI.PHONE),
        entry(7, 24, 15, 0, "", CLI.SUPERVISOR),
        entry(9, 17, 45, LeadingBlanksRemoved, "CLINOTE", CLI.QNOTE1),
        entry(10, 17, 45, LeadingBlanksRemoved, "CLINOTE", CLI.QNOTE2),
        administrator,
        anchorField(12, 47),
        promptField(12, 47),
    };
    return l;
  }();
  return l;
}

}  // namespace

void UPD_CLIENT() {
  FormFields fields;
  fields.firstInput = kLastName;
  fields.lastAnchor = kLastAnchor;
  fields.deletePrompt = kDeletePrompt;
  fields.messageSlot = 1;
  UpdateForm form(layout(), fields, {}, FormRecord{&CLIENTS_FILE});
  form.run();
}

}  // namespace dw
