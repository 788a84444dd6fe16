// The open assignments, by date.
#include "common/cp437.h"
#include "records/record_buffers.h"
#include "tracker/lists/assignment_colours.h"
#include "tracker/lists/assignment_lists.h"
#include "tracker/procedures.h"
#include "tracker/search/search_assignments.h"

namespace dw {
namespace {

using namespace assignment_colours;

// The window's row field and the list's rowsPerPage both use this count and must agree: field 3
// gives the list exactly rowsPerPage lines, here screen rows 7 through 21, just above the legend
// at row 22.
constexpr int kRowsPerPage = 15;

// 25 x 50 with the shadow; the frame is 24 x 49.
const Layout& layout() {
  // The layout is built once, on the first call, and kept for the rest of the program, so the
  // pointer that openAssignmentsByDate stores in the parameters stays valid after this function
  // returns.
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 25;
    l.cols = 50;
    l.attr = kWindow;
    l.help = "SDATE";
    l.draws = {
        FillDraw{1, 1, 24, 49, ' ', kWindow},
        BoxDraw{1, 1, 24, 49, Frame::Double, kWindow},
        TextDraw{2, 13, "Show Assignments By Date", kWindow},
        PaintDraw{4, 2, 1, 47, kLocator},
        TextDraw{4, 17, "Locate:", kLocator},
        LineDraw{5, 1, 49, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        FillDraw{6, 3, 1, 45, ' ', kHeading},
        TextDraw{6, 3, "Date", kHeading},
        TextDraw{6, 13, "LAN  DOC   Priority  TR Code  Fixed", kHeading},
        PaintDraw{22, 3, 2, 45, kLocator},
        TextDraw{22, 7, "Ins to Add", kLocator},
        TextDraw{22, 28, "Enter to Change", kLocator},
        TextDraw{23, 7, "Del to Delete", kLocator},
        TextDraw{23, 28, "F2 to Exit", kLocator},
        ShadowDraw{1, 1, 24, 49, 1, kShadow},
    };
    // Display slot 1 shows the typed locator text. Its 8 characters match the locator's maxChars
    // below, the width of mm/dd/yy.
    l.slots = {SlotSpec{4, 25, 8, kLocator}};
    // Both anchors sit on the locator slot. The rows start at row 7, column 3, and the bar is 45
    // columns wide, as wide as the grey heading band above it.
    l.fields = {anchorField(4, 25), anchorField(4, 25), rowsField(7, 3, kRowsPerPage, 45, kRowColours, kBar)};
    return l;
  }();
  return l;
}

}  // namespace

ListParams openAssignmentsByDate() {
  ListParams p;
  p.file = &TRACK_FILE;
  p.key = TRA_SUPER_KEY;
  p.rowsPerPage = kRowsPerPage;
  p.backUp = 3;
  // Only records whose FIXED is "NO" become rows, so a fixed assignment drops out of this list
  // once it is saved.
  p.filter = RowFilter().equal(TraField::FIXED, "NO");
  p.columns = {
      {3, Picture::date(), Var(TRA.DATE)},
      {13, Picture::digits(2), Var(TRA.LAN)},
      {18, Picture::digits(4), Var(TRA.DOC_NUMBER)},
      {26, Picture::digits(2), Var(TRA.PRIORITY)},
      {36, Picture::digits(3), Var(TRA.TR_CODE)},
      {45, Picture::text(3), Var(TRA.FIXED)},
  };
  // The typed text is read with locatorDate and stored in TRA.DATE, so a partial date moves to the
  // earliest date it can still become: in 2025, "12/01/9" moves to 12/1/1990.
  p.locator = {Var(TRA.DATE), 8, LocatorConversion::Date};
  p.layout = &layout();
  p.keyCachePercent = 25;
  return p;
}

void SHO_DATE() {
  ListParams p = openAssignmentsByDate();
  p.form = UPD_TRACK;
  // Returning false keeps the list open. It then shows its page again with the bar on whatever
  // record the search left in the buffer.
  p.keys.push_back({kSearchKey, [] {
                      searchAssignments(UPD_TRACK);
                      return false;
                    }});
  runList(p);
}

}  // namespace dw
