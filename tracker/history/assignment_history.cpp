#include "tracker/history/assignment_history.h"

#include <cstdint>
#include <string>

#include "common/cp437.h"
#include "common/globals.h"
#include "common/line_notice.h"
#include "platform/error.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/history/version_window.h"
#include "tracker/lists/assignment_colours.h"

namespace dw {
namespace {

using namespace assignment_colours;

constexpr int kRowsPerPage = 12;
constexpr int kWidth = 79;       // the frame; one more with the shadow
constexpr int kRowsCol = 3;
constexpr int kRowsWidth = kWidth - 4;

}  // namespace

ListParams assignmentHistory(double doc, Layout& l) {
  using namespace cp437;
  const std::string title = "History of DOC " + formatText(formatDigits(doc, 4), 4);
  l = Layout{};
  l.rows = 20;
  l.cols = kWidth + 1;
  l.attr = kWindow;
  l.help = "HISTORY";
  l.draws = {
      FillDraw{1, 1, 19, kWidth, ' ', kWindow},
      BoxDraw{1, 1, 19, kWidth, Frame::Double, kWindow},
      TextDraw{2, 1 + (kWidth - static_cast<int>(title.size())) / 2, title, kWindow},
      LineDraw{3, 1, kWidth, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
      FillDraw{4, 3, 1, kWidth - 4, ' ', kHeading},
      TextDraw{4, 3, "Saved", kHeading},
      TextDraw{4, 24, "By", kHeading},
      TextDraw{4, 37, "Changed", kHeading},
      PaintDraw{17, 3, 2, kWidth - 4, kLocator},
      TextDraw{17, 5, "Enter to See the Version", kLocator},
      TextDraw{17, 40, "F2 to Return to the Form", kLocator},
      TextDraw{18, 5, "Newest first", kLocator},
      ShadowDraw{1, 1, 19, kWidth, 1, kShadow},
  };
  // Nothing is typed to locate here: the slot only holds the cursor.
  l.slots = {SlotSpec{18, 18, 0, kLocator}};
  l.fields = {anchorField(18, 18), anchorField(18, 18),
              rowsField(5, kRowsCol, kRowsPerPage, kRowsWidth, kRowColours, kBar)};

  ListParams p;
  p.file = &HISTORY_FILE;
  p.key = HIS_DOC_KEY;
  p.descending = true;
  p.rowsPerPage = kRowsPerPage;
  p.backUp = 3;
  p.filter = RowFilter().equal(HisField::DOC_NUMBER, doc);
  p.columns = {
      {3, Picture::text(19), Var(HIS.STAMP)},
      {24, Picture::text(12), Var(HIS.USER)},
      {37, Picture::text(kRowsCol + kRowsWidth - 37), Var(HIS.CHANGED)},
      // The key's value, kept with the row but not shown (past the rows'
      // width): the list finds its rows again by it.
      {kRowsCol + kRowsWidth, Picture::digits(4), Var(HIS.DOC_NUMBER)},
  };
  p.locator = {Var(HIS.DOC_NUMBER), 0, LocatorConversion::Text};
  p.layout = &l;
  return p;
}

HistoryOutcome ASSIGNMENT_HISTORY(double doc, bool mayCopy) {
  // Only this window reads the history: it is opened on first use. A
  // history that cannot be read is told on line 25 instead of ending the
  // program, so the form and the user's edits in it stay.
  if (!HISTORY_FILE.isOpen() && !HISTORY_FILE.open()) {
    noticeUntilKey("The history cannot be read: " + errorText());
    return HistoryOutcome::None;
  }
  const RowFilter ofThisDoc = RowFilter().equal(HisField::DOC_NUMBER, doc);
  const std::int64_t entries = HISTORY_FILE.count(ofThisDoc, 1);
  if (entries < 0) {
    noticeUntilKey("The history cannot be read: " + errorText());
    return HistoryOutcome::None;
  }
  if (entries == 0) {
    noticeUntilKey("No history is kept for this assignment");
    return HistoryOutcome::None;
  }
  bool copied = false;
  const auto look = [&] {
    // The list read the entry with its memo: both explanations are there.
    const HistoryRecord entry = HIS;
    const HistoryMemo memo = HIS_MEMO;
    copied = VIEW_VERSION(entry, memo, mayCopy);
    return copied;
  };
  Layout layout;
  ListParams p = assignmentHistory(doc, layout);
  p.keys.push_back({key::Enter, look});
  p.keys.push_back({key::CtrlEnter, look});
  const std::int16_t action = ACTION;
  ACTION = 0;  // the entries are looked at, never picked, added or deleted
  runList(p);
  ACTION = action;
  return copied ? HistoryOutcome::Copied : HistoryOutcome::Looked;
}

}  // namespace dw
