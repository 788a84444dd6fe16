// Every assignment, by DOC number.
#include "common/cp437.h"
#include "records/record_buffers.h"
#include "tracker/lists/assignment_colours.h"
#include "tracker/lists/assignment_lists.h"
#include "tracker/procedures.h"
#include "tracker/search/search_assignments.h"

namespace dw {
namespace {

using namespace assignment_colours;

// The list's rowsPerPage and the height of the row field both use this count. The rows fill screen
// rows 7 through 21, just above the legend at row 22.
constexpr int kRowsPerPage = 15;

// 25 x 52 with the shadow; the frame is 24 x 51.
const Layout& layout() {
  static const Layout l = [] {
    using namespace cp437;
    Layout l;
    l.rows = 25;
    l.cols = 52;
    l.attr = kWindow;
    l.help = "SDOC";
    l.draws = {
        FillDraw{1, 1, 24, 51, ' ', kWindow},
        BoxDraw{1, 1, 24, 51, Frame::Double, kWindow},
        TextDraw{2, 15, "Show Assignments By DOC#", kWindow},
        PaintDraw{4, 20, 1, 20, kLocator},
        TextDraw{4, 21, "Locate:", kLocator},
        LineDraw{5, 1, 51, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        FillDraw{6, 3, 1, 47, ' ', kHeading},
        TextDraw{6, 3, "DOC   Date", kHeading},
        TextDraw{6, 19, "Priority  LAN   TR Code   Fixed", kHeading},
        PaintDraw{22, 3, 2, 48, kLocator},
        TextDraw{22, 9, "Ins to Add", kLocator},
        TextDraw{22, 30, "Enter to Change", kLocator},
        TextDraw{23, 9, "Del to Delete", kLocator},
        TextDraw{23, 30, "F2 to Exit", kLocator},
        ShadowDraw{1, 1, 24, 51, 1, kShadow},
    };
    // The locator slot holds 4 characters, matching the locator's maxChars of 4 below.
    l.slots = {SlotSpec{4, 29, 4, kLocator}};
    // The rows start at row 7, column 3, and are 47 columns wide, two wider than in the date list
    // so that the Fixed column at 47 fits.
    l.fields = {anchorField(4, 29), anchorField(4, 29), rowsField(7, 3, kRowsPerPage, 47, kRowColours, kBar)};
    return l;
  }();
  return l;
}

}  // namespace

ListParams assignmentsByDoc() {
  ListParams p;
  p.file = &TRACK_FILE;
  // There is no filter here, so fixed and open assignments both appear in DOC order.
  p.key = TRA_DOC_KEY;
  p.rowsPerPage = kRowsPerPage;
  p.backUp = 3;
  // The fields of TRA_DOC_KEY must be among these columns, because after each change the list
  // finds its rows again in the file by them.
  p.columns = {
      {3, Picture::digits(4), Var(TRA.DOC_NUMBER)},
      {9, Picture::date(), Var(TRA.DATE)},
      {21, Picture::digits(2), Var(TRA.PRIORITY)},
      {29, Picture::digits(2), Var(TRA.LAN)},
      {37, Picture::digits(3), Var(TRA.TR_CODE)},
      {47, Picture::text(3), Var(TRA.FIXED)},
  };
  // A Text locator on the numeric DOC_NUMBER field keeps only the leading digits: typing "12"
  // looks for DOC 12, "7a" for DOC 7, and "x" for 0, which is the start of the list.
  p.locator = {Var(TRA.DOC_NUMBER), 4, LocatorConversion::Text};
  p.layout = &layout();
  p.keyCachePercent = 25;
  return p;
}

void SHO_DOC() {
  ListParams p = assignmentsByDoc();
  p.form = UPD_TRACK;
  // Returning false keeps the list open on the record the search left in the buffer.
  p.keys.push_back({kSearchKey, [] {
                      searchAssignments(UPD_TRACK);
                      return false;
                    }});
  runList(p);
}

}  // namespace dw
