// The assignment form: one TRACK record added, changed, deleted or shown,
// with look-ups of the customer and the trouble code and the expanded
// explanation one key away.
#include <cstdint>

#include "common/chkerr.h"
#include "common/cp437.h"
#include "common/globals.h"
#include "common/line_notice.h"
#include "common/runtime/layout.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/form/update_form.h"
#include "tracker/history/assignment_history.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x4F;      // bright white on red: window, frame, inputs
constexpr std::uint8_t kMessage = 0x0B;     // light cyan on black
constexpr std::uint8_t kLabel = 0x47;       // light grey on red
constexpr std::uint8_t kOr = 0x8B;          // blinking light cyan on black
constexpr std::uint8_t kShadow = 0x07;
constexpr std::uint8_t kEdit = 0x70;        // black on light grey
constexpr std::uint8_t kEditBright = 0x0F;  // bright white on black

// Field numbers (the anchors and the prompt count).
enum Field : int {
  kFirstAnchor = 1,
  kDate,
  kPriority,
  kLan,
  kDoc,
  kCustomer,
  kTrCode,
  kProblem,
  kProblem2,
  kReassign,
  kFixed,
  kDateFixed,
  kMinutes,
  kComment1,
  kComment4 = kComment1 + 3,
  kLastAnchor,
  kDeletePrompt,
};

const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 19;
    l.cols = 64;
    l.attr = kWindow;
    l.help = "PROB_UPD";
    l.draws = {
        FillDraw{1, 1, 18, 63, ' ', kWindow},
        BoxDraw{1, 1, 18, 63, Frame::Double, kWindow},
        PaintDraw{2, 2, 1, 61, kMessage},
        LineDraw{3, 1, 63, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        LineDraw{9, 1, 63, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        TextDraw{4, 3, "Date", kLabel},
        TextDraw{4, 11, ":", kLabel},
        TextDraw{4, 24, "Priority:", kLabel},
        TextDraw{4, 39, "LAN:", kLabel},
        TextDraw{4, 48, "DOC No.:", kLabel},
        TextDraw{5, 3, "Customer:", kLabel},
        TextDraw{6, 3, "TR Code :", kLabel},
        TextDraw{7, 3, "Problem :", kLabel},
        TextDraw{10, 3, "Reassigned To:", kLabel},
        FillDraw{10, 26, 1, 15, ' ', kOr},
        TextDraw{10, 33, "OR", kOr},
        // One line sets the fixed-flag block apart: down its left side,
        // left along row 13, then down beside the solution lines.
        VLineDraw{10, 41, 3, Vertical, kWindow},
        LineDraw{13, 12, 30, TopLeft, Horizontal, BottomRight, kWindow},
        VLineDraw{14, 12, 4, Vertical, kWindow},
        TextDraw{10, 42, "Fixed  :", kLabel},
        TextDraw{11, 42, "Date", kLabel},
        TextDraw{11, 49, ":", kLabel},
        TextDraw{12, 42, "Minutes:", kLabel},
        TextDraw{14, 3, "Problems", kLabel},
        TextDraw{15, 3, "Solution", kLabel},
        ShadowDraw{1, 1, 18, 63, 1, kShadow},
    };
    l.slots = {SlotSpec{2, 17, 30, kMessage, Align::Centre}};

    using namespace option;
    const auto entry = [](int row, int col, Picture p, unsigned opts, const char* help, Var var,
                          std::uint8_t edit = kEdit) {
      FieldSpec f = entryField(row, col, p, opts, help, kWindow, edit);
      f.var = var;
      return f;
    };
    FieldSpec fixed = choiceField(10, 51, Picture::text(3), {{10, 56, "YES"}, {10, 60, "NO"}}, kLabel, kEdit,
                                  YesNo, "FIXED", kWindow, kEdit);
    fixed.var = Var(TRA.FIXED);
    l.fields = {
        anchorField(2, 47),
        entry(4, 13, Picture::date(), Required | NumLockOn, "BEGIN", TRA.DATE),
        entry(4, 34, Picture::digits(2), Required | NumLockOn, "PAIN", TRA.PRIORITY),
        entry(4, 44, Picture::digits(2), NumLockOn, "", TRA.LAN),
        entry(4, 57, Picture::digits(4), InsertMode | NumLockOn, "PNMS_DOC", TRA.DOC_NUMBER, kEditBright),
        entry(5, 13, Picture::text(15), LeadingBlanksRemoved, "CLIENT", TRA.CLIENT_LN, kEditBright),
        entry(6, 13, Picture::digits(3), NumLockOn, "TR_CODE", TRA.TR_CODE),
        entry(7, 13, Picture::text(45), 0, "PROB", TRA.PROBLEM),
        entry(8, 13, Picture::text(45), LeadingBlanksRemoved, "PROB", TRA.PROBLEM2),
        entry(10, 18, Picture::text(8), 0, "REASSIGN", TRA.REASSIGN),
        fixed,
        entry(11, 51, Picture::date(), NumLockOn, "DT_FIX", TRA.DATE_FIX),
        entry(12, 51, Picture::digits(3), InsertMode | NumLockOn, "MINUTE", TRA.TOTAL_TIME, kEditBright),
        entry(14, 14, Picture::text(45), 0, "SOLUTION", TRA.COMMENT1),
        entry(15, 14, Picture::text(45), 0, "SOLUTION", TRA.COMMENT2),
        entry(16, 14, Picture::text(45), 0, "SOLUTION", TRA.COMMENT3),
        entry(17, 14, Picture::text(45), LeadingBlanksRemoved, "SOLUTION", TRA.COMMENT4),
        anchorField(17, 59),
        promptField(17, 59),
    };
    return l;
  }();
  return l;
}

// A look-up list called with ACTION 4: true when the user picked a record
// (the list then returns with ACTION 0). ACTION is as before afterwards.
bool pickedFrom(void (*list)()) {
  const std::int16_t kept = ACTION;
  ACTION = 4;
  list();
  const bool picked = ACTION == 0;
  ACTION = kept;
  return picked;
}

// The first record with the buffer's key value, or, when there is none, the
// buffer as it is with no current record: the list then opens at the next
// value in key order.
void readForLookUp(DataFile& file, Key key) {
  if (!file.getByKey(key) && errorCode() != err::RecordNotFound) CHKERR();
}

// A look-up that took something changes the input: it is shown, it counts as
// a change, and the cursor goes on as after Enter. Without a pick the cursor
// stays on the input.
void afterLookUp(UpdateForm& form, int field, bool picked, bool valueChanged) {
  FieldWindow& w = form.window();
  if (!picked) {
    w.select(field);
    return;
  }
  if (valueChanged) form.setChanges();
  w.display(field);
  w.select(field + 1);
}

void lookUpCustomer(UpdateForm& form) {
  form.window().update();
  if (!(CLI.CLIENT_LN == TRA.CLIENT_LN)) {
    CLI.CLIENT_LN = TRA.CLIENT_LN;
    readForLookUp(CLIENTS_FILE, CLI_NAMES2);
  }
  const bool picked = pickedFrom(&CLIENTS);
  const bool changed = picked && !(TRA.CLIENT_LN == CLI.CLIENT_LN);
  if (picked) TRA.CLIENT_LN = CLI.CLIENT_LN;
  afterLookUp(form, kCustomer, picked, changed);
}

// The assignment keeps its trouble code as a number, the catalogue as three
// characters: the usual conversions between the two.
void lookUpTroubleCode(UpdateForm& form) {
  form.window().update();
  Str<3> asText;
  Var(asText).setNumber(TRA.TR_CODE);
  if (!(TRC.TRCODE == asText)) {
    TRC.TRCODE = asText;
    readForLookUp(TRCODE_FILE, TRC_TRCODE_KEY);
  }
  const bool picked = pickedFrom(&TRBL_CODE);
  const double code = Var(TRC.TRCODE).number();
  const bool changed = picked && code != TRA.TR_CODE;
  if (picked) TRA.TR_CODE = code;
  afterLookUp(form, kTrCode, picked, changed);
}

void lookUpDescription(UpdateForm& form) {
  form.window().update();
  const Str<30> described(TRA.PROBLEM.view().substr(0, 30));
  if (!(TRC.TRDESCRIBE == described)) {
    TRC.TRDESCRIBE = described;
    readForLookUp(TRCODE_FILE, TRC_TRDES_KEY);
  }
  const bool picked = pickedFrom(&TRBL_CODE);
  const Str<45> problem(TRC.TRDESCRIBE.view());
  const bool changed = picked && !(TRA.PROBLEM == problem);
  if (picked) TRA.PROBLEM = problem;
  afterLookUp(form, kProblem, picked, changed);
}

void editExplanation(UpdateForm& form, int field) {
  FieldWindow& w = form.window();
  w.update(field);
  const TrackMemo before = TRA_MEMO;
  const std::int16_t kept = ACTION;
  EXPAND();
  ACTION = kept;
  if (!(TRA_MEMO == before)) form.setChanges();
  w.select(field);
}

// The assignment's history, from the record as the form opened it (an input
// may already hold another DOC number). A version copied from it replaces
// the inputs and counts as a change; the form's save then writes it.
void showHistory(UpdateForm& form, int field, double openedDoc) {
  FieldWindow& w = form.window();
  w.update();
  if (form.localAction() == 1) {
    noticeUntilKey("No history yet: the assignment has not been saved");
    w.select(field);
    return;
  }
  const std::int16_t kept = ACTION;
  const HistoryOutcome outcome = ASSIGNMENT_HISTORY(openedDoc, form.localAction() == 2);
  ACTION = kept;
  if (outcome == HistoryOutcome::Copied) {
    form.setChanges();
    w.display();
  }
  w.select(field);
}

bool ownKey(UpdateForm& form, int code, int field, double openedDoc) {
  if (code == kHistoryKey) {
    showHistory(form, field, openedDoc);
    return true;
  }
  if (code == key::F6) {
    editExplanation(form, field);
    return true;
  }
  if (code != key::F3 || field == kDeletePrompt) return false;
  switch (field) {
    case kCustomer: lookUpCustomer(form); break;
    case kTrCode: lookUpTroubleCode(form); break;
    case kProblem: lookUpDescription(form); break;
    default:
      // Anywhere else F3 completes the input as Enter would.
      form.window().update(field);
      form.window().select(field + 1);
      break;
  }
  return true;
}

}  // namespace

void UPD_TRACK() {
  FormFields fields;
  fields.firstInput = kDate;
  fields.lastAnchor = kLastAnchor;
  fields.deletePrompt = kDeletePrompt;
  fields.messageSlot = 1;
  UpdateForm::Hooks hooks;
  hooks.ownKeys = {key::F3, key::F6, kHistoryKey};
  const double openedDoc = TRA.DOC_NUMBER;
  hooks.ownKey = [openedDoc](UpdateForm& form, int code, int field) { return ownKey(form, code, field, openedDoc); };
  UpdateForm form(layout(), fields, std::move(hooks), FormRecord{&TRACK_FILE});
  form.run();
}

}  // namespace dw
