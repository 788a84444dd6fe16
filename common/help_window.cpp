/*
 * Shows one help topic in a framed window and lets the user scroll it. topicOrMessage gets the
 * topic, or builds a short message when the file or topic is missing. drawFrame paints the box,
 * shadow and title once. After that, only drawPage repaints, filling the text rows and the hint
 * line for the current first line `top`. showHelp turns Num Lock off while it reads keys and
 * restores the saved state when it leaves.
 */
#include "common/help_window.h"

#include <algorithm>
#include <string>

#include "common/cp437.h"
#include "common/help_file.h"
#include "common/picture.h"
#include "common/screen.h"
#include "common/window.h"
#include "platform/keys.h"

namespace dw {
namespace {

constexpr std::uint8_t kBody = 0x30;    // black on cyan
constexpr std::uint8_t kFrame = 0x3F;   // bright white on cyan
constexpr std::uint8_t kShadow = 0x07;
// The box leaves one row and two columns of the window for the shadow: 19 rows by 62 columns.
constexpr int kBoxRows = kHelpWindowRows - 1;
constexpr int kBoxCols = kHelpWindowCols - 2;
constexpr int kTextRow = 2;
constexpr int kTextCol = 3;
// Rows 2 to 16 hold the 15 text lines, row 17 is the separator, row 18 the hint, and row 19 the
// bottom frame.
constexpr int kHintRow = kBoxRows - 1;

HelpTopic topicOrMessage(std::string_view name) {
  HelpTopic t;
  switch (loadHelpTopic(name, t)) {
    case HelpLookup::Found: break;
    // Names the file set at start-up, or DESK.HLP when none was set.
    case HelpLookup::NoFile:
      t = HelpTopic{std::string(name),
                    "Help",
                    {"", "The help file " + (helpFile().empty() ? std::string("DESK.HLP") : helpFile()) +
                             " cannot be read.",
                     "It belongs in the current directory."}};
      break;
    case HelpLookup::NoTopic:
      t = HelpTopic{std::string(name), "Help", {"", "The help file has no help for this screen."}};
      break;
  }
  return t;
}

void drawFrame(Window& w, const HelpTopic& t) {
  w.fill(1, 1, kBoxRows, kBoxCols, ' ', kBody);
  w.box(1, 1, kBoxRows, kBoxCols, Frame::Double, kFrame);
  w.hline(kHintRow - 1, 1, kBoxCols, cp437::DblTeeRightSingle, cp437::Horizontal, cp437::DblTeeLeftSingle, kFrame);
  // The shadow covers columns 63-64 from row 2 down to row 20, then row 20 from column 3. Both lie
  // outside the box and inside the 20 by 64 window.
  w.paint(2, kBoxCols + 1, kBoxRows, 2, kShadow);
  w.paint(kBoxRows + 1, 3, 1, kBoxCols - 2, kShadow);
  std::string title = " " + (t.title.empty() ? std::string("Help") : t.title) + " ";
  // The title is cut to 58 characters so it stays between the frame corners. It is then centred: "
  // Main menu " (11 characters) starts at column (62-11)/2+1 = 26.
  if (static_cast<int>(title.size()) > kBoxCols - 4) title.resize(static_cast<std::size_t>(kBoxCols - 4));
  w.text(1, (kBoxCols - static_cast<int>(title.size())) / 2 + 1, title, kFrame);
}

void drawPage(Window& w, const HelpTopic& t, int top) {
  const int count = static_cast<int>(t.lines.size());
  for (int i = 0; i < kHelpVisibleLines; ++i) {
    const int n = top + i;
    w.text(kTextRow + i, kTextCol, formatText(n < count ? t.lines[static_cast<std::size_t>(n)] : "", kHelpTextWidth), kBody);
  }
  std::string hint;
  if (count > kHelpVisibleLines) {
    hint = std::string(1, '\x18') + '\x19' + " PgUp PgDn: read on   other keys: return";
    std::string where = std::to_string(top + 1) + "-" + std::to_string(std::min(count, top + kHelpVisibleLines)) +
                        "/" + std::to_string(count);
    hint = formatText(hint, kHelpTextWidth - static_cast<int>(where.size())) + where;
  } else {
    hint = "Press any key to return";
  }
  w.text(kHintRow, kTextCol, formatText(hint, kHelpTextWidth), kBody);
}

}  // namespace

void showHelp(std::string_view name) {
  const HelpTopic t = topicOrMessage(name);
  Screen& s = screen();
  const bool numLock = s.numLock();
  s.setNumLock(false);
  Window w(kHelpWindowRows, kHelpWindowCols);
  s.cursorOff();
  drawFrame(w, t);

  // The largest first line that still fills the window: 40 lines give 25. It is 0 when the topic
  // fits, and then any key closes.
  const int last = std::max(0, static_cast<int>(t.lines.size()) - kHelpVisibleLines);
  int top = 0;
  for (;;) {
    drawPage(w, t, top);
    if (last == 0) {
      s.readKey();
      break;
    }
    const int code = s.readKey();
    // Each scroll key clamps `top` to 0..last. Any other key leaves the loop and closes the
    // window.
    if (code == key::Up) top = std::max(0, top - 1);
    else if (code == key::Down) top = std::min(last, top + 1);
    else if (code == key::PgUp) top = std::max(0, top - kHelpVisibleLines);
    else if (code == key::PgDn) top = std::min(last, top + kHelpVisibleLines);
    else if (code == key::Home) top = 0;
    else if (code == key::End) top = last;
    else break;
  }
  s.setNumLock(numLock);
}

}  // namespace dw
