/*
 * Shows one history entry's version of an assignment beside TRA and TRA_MEMO in a full-screen
 * window. The constructor works out everything once: the version record and memo, the compared
 * rows, whether the explanations differ and the wrapped explanation lines. It also draws the fixed
 * layout and the title. run then repaints and reads keys in a loop, and from_ and top_ are the
 * only state the keys change. Ctrl-Enter copies the version into TRA and TRA_MEMO and returns
 * true, while Esc or Ctrl-Esc returns false.
 */
#include "tracker/history/version_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/help_window.h"
#include "common/memo/memo_editor.h"
#include "common/picture.h"
#include "common/runtime/layout.h"
#include "common/screen.h"
#include "common/window.h"
#include "platform/keys.h"
#include "records/record_buffers.h"
#include "tracker/history/version_rows.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x1F;   // bright white on blue
constexpr std::uint8_t kName = 0x1B;     // light cyan on blue
constexpr std::uint8_t kHeading = 0x0B;  // light cyan on black
constexpr std::uint8_t kDiffers = 0x1E;  // yellow on blue
constexpr std::uint8_t kLegend = 0x1B;

// The whole screen: names from column 3, the mark in 16, the version's
// values from 18 and the form's from 49, 30 columns each.
constexpr int kNameCol = 3;
constexpr int kMarkCol = 16;
constexpr int kVersionCol = 18;
constexpr int kNowCol = 49;
// With a 45-character text, Right starts at 45 - 30 = 15 and shows characters 15 to 44, the last
// 30.
constexpr int kValueWidth = 30;
constexpr int kFirstFieldRow = 4;
constexpr int kExplanationRow = 20;
constexpr int kExplanationLines = 3;
// Right shows a 45-character text from here (its last 30 characters).
constexpr int kSecondHalf = 45 - kValueWidth;

// Both layouts are built on the first call and are static, so the reference returned stays valid
// after the call; they differ only in the copy legend.
const Layout& layout(bool mayCopy) {
  static const auto make = [](bool copy) {
    using namespace cp437;
    Layout l;
    l.rows = kRows;
    l.cols = kCols;
    l.row = 1;
    l.col = 1;
    l.attr = kWindow;
    l.help = "HISTVER";
    l.draws = {
        FillDraw{1, 1, kRows, kCols, ' ', kWindow},
        BoxDraw{1, 1, kRows, kCols, Frame::Double, kWindow},
        FillDraw{3, 2, 1, kCols - 2, ' ', kHeading},
        TextDraw{3, kNameCol, "Field", kHeading},
        TextDraw{3, kVersionCol, "This version", kHeading},
        TextDraw{3, kNowCol, "Now in the form", kHeading},
        LineDraw{23, 1, kCols, DblTeeRightSingle, Horizontal, DblTeeLeftSingle, kWindow},
        TextDraw{24, 3, copy ? "F10 to Copy into the Form" : "", kLegend},
        TextDraw{24, 30, "PgDn, PgUp, Left, Right to Look", kLegend},
        TextDraw{24, 66, "F2 to Return", kLegend},
    };
    return l;
  };
  static const Layout withCopy = make(true);
  static const Layout lookOnly = make(false);
  return mayCopy ? withCopy : lookOnly;
}

// The display lines of an explanation in a value column, wrapped as the
// editor wraps it.
std::vector<std::string> explanationLines(const TrackMemo& memo) {
  const std::string text = memoText(memo);
  // Wrapping needs a height: the first editor, one line high, counts the lines, and the second, as
  // high as that count, gives all of them as visible lines.
  MemoEditor count(kValueWidth, 1, kTrackMemoSize);
  count.setText(text);
  MemoEditor all(kValueWidth, count.lineCount(), kTrackMemoSize);
  all.setText(text);
  std::vector<std::string> lines = all.visibleLines();
  // An empty explanation gives no lines, whatever the editor returns for empty text.
  if (text.empty()) lines.clear();
  return lines;
}

// A value in its column from character `from` on; a text that fits the
// column is always shown whole.
std::string piece(const std::string& text, int from) {
  // The start is held back so that a full column is shown. For a 40-character text from 15, most
  // is 10 and characters 10 to 39 show. For a 20-character text, most is 0 and the text shows
  // whole.
  const int most = std::max(0, static_cast<int>(text.size()) - kValueWidth);
  return formatText(std::string_view(text).substr(static_cast<std::size_t>(std::min(from, most))), kValueWidth);
}

class VersionWindow {
 public:
  // The members are built in their declaration order. rows_ and explanationDiffers_ read version_
  // and versionMemo_, so those two must stay declared first.
  VersionWindow(const HistoryRecord& entry, const HistoryMemo& memo, bool mayCopy)
      : mayCopy_(mayCopy),
        version_(versionRecord(entry)),
        versionMemo_(versionMemo(entry, memo)),
        rows_(versionRows(version_, TRA)),
        explanationDiffers_(explanationsDiffer(versionMemo_, TRA_MEMO)),
        versionLines_(explanationLines(versionMemo_)),
        nowLines_(explanationLines(TRA_MEMO)),
        w_(Rect{1, 1, kRows, kCols}) {
    drawLayout(w_, layout(mayCopy));
    std::string title = std::string(entry.ACTION.trimmedView()) + " " + entry.STAMP.trimmed();
    if (!entry.USER.isBlank()) title += " by " + entry.USER.trimmed();
    if (!entry.HOST.isBlank()) title += " on " + entry.HOST.trimmed();
    // The title is cut to the frame's inside and its trailing blanks are dropped, so the centring
    // uses its real length.
    title = formatText(title, kCols - 4);
    while (!title.empty() && title.back() == ' ') title.pop_back();
    w_.text(2, 1 + (kCols - static_cast<int>(title.size())) / 2, title, kWindow);
    screen().cursorOff();
  }

  bool run() {
    for (;;) {
      paint();
      switch (screen().readKey()) {
        case key::CtrlEnter:
          // Without mayCopy, Ctrl-Enter falls through to the beep.
          if (!mayCopy_) break;
          TRA = version_;
          TRA_MEMO = versionMemo_;
          return true;
        case key::Esc:
        case key::CtrlEsc: return false;
        case key::F1: showHelp(layout(mayCopy_).help); continue;
        case key::Right: from_ = kSecondHalf; continue;
        case key::Left: from_ = 0; continue;
        // With 8 lines on the longer side, lastTop is 5, so PgDn goes from 0 to 3 and then to 5.
        case key::PgDn: top_ = std::min(top_ + kExplanationLines, lastTop()); continue;
        case key::PgUp: top_ = std::max(top_ - kExplanationLines, 0); continue;
        case key::Down: top_ = std::min(top_ + 1, lastTop()); continue;
        case key::Up: top_ = std::max(top_ - 1, 0); continue;
        default: break;
      }
      screen().beep();
    }
  }

 private:
  int lastTop() const {
    // The longer of the two explanations sets the limit, so both columns scroll together.
    const int most = static_cast<int>(std::max(versionLines_.size(), nowLines_.size()));
    return std::max(0, most - kExplanationLines);
  }

  void paint() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      const VersionRow& r = rows_[i];
      const int row = kFirstFieldRow + static_cast<int>(i);
      const std::uint8_t attr = r.differs ? kDiffers : kWindow;
      w_.text(row, kNameCol, formatText(r.name, kMarkCol - kNameCol), kName);
      w_.text(row, kMarkCol, r.differs ? "*" : " ", kDiffers);
      w_.text(row, kVersionCol, piece(r.version, from_), attr);
      w_.text(row, kNowCol, piece(r.now, from_), attr);
    }
    w_.text(kExplanationRow, kNameCol, "Explanation", kName);
    w_.text(kExplanationRow, kMarkCol, explanationDiffers_ ? "*" : " ", kDiffers);
    const std::uint8_t attr = explanationDiffers_ ? kDiffers : kWindow;
    for (int i = 0; i < kExplanationLines; ++i) {
      // A line past the end of either side is painted blank, which clears what an earlier scroll
      // left there.
      const std::size_t n = static_cast<std::size_t>(top_ + i);
      w_.text(kExplanationRow + i, kVersionCol,
              formatText(n < versionLines_.size() ? versionLines_[n] : "", kValueWidth), attr);
      w_.text(kExplanationRow + i, kNowCol, formatText(n < nowLines_.size() ? nowLines_[n] : "", kValueWidth),
              attr);
    }
  }

  bool mayCopy_;
  TrackRecord version_;
  TrackMemo versionMemo_;
  std::vector<VersionRow> rows_;
  bool explanationDiffers_;
  std::vector<std::string> versionLines_;
  std::vector<std::string> nowLines_;
  Window w_;
  int from_ = 0;  // first character shown of the texts
  int top_ = 0;   // first explanation line shown
};

}  // namespace

bool VIEW_VERSION(const HistoryRecord& entry, const HistoryMemo& memo, bool mayCopy) {
  // Each call compares against TRA as it is at that moment, so edits made in the form since an
  // earlier look are part of the comparison.
  VersionWindow w(entry, memo, mayCopy);
  return w.run();
}

}  // namespace dw
