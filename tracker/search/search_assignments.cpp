/*
 * Builds and runs the list of TRACK records whose text contains a set of words.
 * assignmentsMatching fills a caller-owned Layout and returns ListParams that point at it, so that
 * Layout must outlive the list run. searchAssignments gets the words and their count from
 * askForMatches and runs the list, where Ctrl-S asks for refined words. When the last refinement
 * found matches, the loop reopens the list with those words; otherwise it ends. ACTION is held at
 * 0 while the list runs and is restored afterwards.
 */
#include "tracker/search/search_assignments.h"

#include <cstdint>

#include "common/cp437.h"
#include "common/globals.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/lists/assignment_colours.h"
#include "tracker/search/search_prompt.h"

namespace dw {
namespace {

using namespace assignment_colours;

constexpr int kRowsPerPage = 14;
constexpr int kWidth = 68;  // the frame; one more with the shadow

// Keeps the text within width. At width 42, a 50-character string becomes its first 39 characters
// plus "...", exactly 42.
std::string shortened(const std::string& text, std::size_t width) {
  return text.size() <= width ? text : text.substr(0, width - 3) + "...";
}

}  // namespace

ListParams assignmentsMatching(const std::string& words, long long matched, Layout& l) {
  using namespace cp437;
  // askForMatches stops counting at kMatchesCounted + 1. So 1001 reads "over 1000 assignments
  // match", and exactly 1 takes the singular.
  const std::string count = matched > kMatchesCounted
                                ? "over " + std::to_string(kMatchesCounted) + " assignments match"
                                : std::to_string(matched) + (matched == 1 ? " assignment matches" : " assignments match");
  l = Layout{};
  l.rows = 25;
  l.cols = kWidth + 1;
  l.attr = kWindow;
  l.help = "SMATCH";
  l.draws = {
      FillDraw{1, 1, 24, kWidth, ' ', kWindow},
      BoxDraw{1, 1, 24, kWidth, Frame::Double, kWindow},
      TextDraw{2, 3, "Assignments Holding: " + shortened(words, kWidth - 26), kWindow},
      PaintDraw{4, 2, 1, kWidth - 2, kLocator},
      TextDraw{4, 3, "Locate:", kLocator},
      TextDraw{4, kWidth - 1 - static_cast<int>(count.size()), count, kLocator},
      LineDraw{5, 1, kWidth, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
      FillDraw{6, 3, 1, kWidth - 4, ' ', kHeading},
      TextDraw{6, 3, "Date      DOC   Customer         Problem", kHeading},
      PaintDraw{22, 3, 2, kWidth - 4, kLocator},
      TextDraw{22, 5, "Enter to Change", kLocator},
      TextDraw{22, 27, "Ctrl-S to Refine", kLocator},
      TextDraw{22, 50, "F2 to Exit", kLocator},
      TextDraw{23, 5, "Newest first", kLocator},
      ShadowDraw{1, 1, 24, kWidth, 1, kShadow},
  };
  l.slots = {SlotSpec{4, 11, 8, kLocator}};
  l.fields = {anchorField(4, 11), anchorField(4, 11), rowsField(7, 3, kRowsPerPage, kWidth - 4, kRowColours, kBar)};

  ListParams p;
  p.file = &TRACK_FILE;
  p.key = TRA_SUPER_KEY;
  p.descending = true;
  p.rowsPerPage = kRowsPerPage;
  p.backUp = 3;
  p.filter = RowFilter().containing(words);
  // The column positions match the heading on row 6: "Date" at 3, "DOC" at 13, "Customer" at 19
  // and "Problem" at 36.
  p.columns = {
      {3, Picture::date(), Var(TRA.DATE)},
      {13, Picture::digits(4), Var(TRA.DOC_NUMBER)},
      {19, Picture::text(15), Var(TRA.CLIENT_LN)},
      {36, Picture::text(kWidth - 37), Var(TRA.PROBLEM)},
  };
  p.locator = {Var(TRA.DATE), 8, LocatorConversion::Date};
  p.layout = &l;
  return p;
}

void searchAssignments(const std::function<void()>& form) {
  const std::int16_t action = ACTION;
  std::string words;
  std::int64_t matched = askForMatches(words);
  while (matched > 0) {
    std::string refined = words;
    std::int64_t refinedCount = 0;
    Layout layout;
    ListParams p = assignmentsMatching(words, matched, layout);
    p.form = form;
    // Captures refined and refinedCount by reference; both stay in scope until runList returns.
    p.keys.push_back({kSearchKey, [&] {
                        refinedCount = askForMatches(refined);
                        return refinedCount > 0;
                      }});
    ACTION = 0;  // the matches are changed, never picked
    runList(p);
    words = refined;
    matched = refinedCount;
  }
  ACTION = action;
}

}  // namespace dw
