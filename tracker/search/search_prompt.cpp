/*
 * Shows the search prompt and counts the TRACK records holding the typed words. The words are
 * edited in a fixed 50-character, space-padded buffer bound to the entry field. Each pass of the
 * loop accepts the input, trims it, and then either shows a notice in the centred slot and asks
 * again, or returns. The caller's words change only when a count above zero is returned.
 */
#include "tracker/search/search_prompt.h"

#include <algorithm>
#include <array>

#include "common/chkerr.h"
#include "common/runtime/field_window.h"
#include "common/screen.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"

namespace dw {
namespace {

constexpr std::uint8_t kWindow = 0x1F;  // bright white on blue
constexpr std::uint8_t kEntry = 0x70;   // black on light grey
constexpr std::uint8_t kNotice = 0x1E;  // yellow on blue
constexpr std::uint8_t kShadow = 0x07;
constexpr int kAnchor = 1;
constexpr int kEntryField = 2;
constexpr int kWordsSize = 50;

const Layout& promptLayout() {
  static const Layout l = [] {
    Layout l;
    l.rows = 6;
    l.cols = 67;
    l.attr = kWindow;
    l.help = "SEARCH";
    l.draws = {
        FillDraw{1, 1, 5, 66, ' ', kWindow},
        BoxDraw{1, 1, 5, 66, Frame::Double, kWindow},
        TextDraw{2, 3, "Search for:", kWindow},
        TextDraw{4, 3, "Enter to Search", kWindow},
        TextDraw{4, 50, "Esc to Return", kWindow},
        ShadowDraw{1, 1, 5, 66, 1, kShadow},
    };
    l.slots = {SlotSpec{3, 3, 62, kNotice, Align::Centre}};
    l.fields = {anchorField(2, 15), entryField(2, 15, Picture::text(kWordsSize), 0, {}, kEntry, kEntry)};
    return l;
  }();
  return l;
}

}  // namespace

std::int64_t askForMatches(std::string& words) {
  std::array<char, kWordsSize> typed;
  typed.fill(' ');
  // Words longer than 50 characters keep only their first 50; the rest of the buffer stays blank.
  words.copy(typed.data(), std::min<std::size_t>(words.size(), typed.size()));
  FieldWindow w(promptLayout());
  w.bind(kEntryField, Var(typed.data(), kWordsSize));
  w.display(kEntryField);
  for (;;) {
    w.arm(key::CtrlEsc);
    w.select(kEntryField);
    w.accept();
    if (w.field() == kAnchor || screen().keycode() == key::CtrlEsc || screen().keycode() == key::Esc) return 0;
    std::string wanted(typed.data(), typed.size());
    while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
    // Input made of nothing but spaces and double quotes, such as `""`, counts as empty and is
    // refused.
    if (wanted.find_first_not_of(" \"") == std::string::npos) {
      w.showSlot(1, "Type the words to look for");
      continue;
    }
    w.showSlot(1, "Searching...");
    screen().flush();
    // The limit kMatchesCounted + 1 lets counting stop once more than 1000 matches are known.
    const std::int64_t n = TRACK_FILE.count(RowFilter().containing(wanted), kMatchesCounted + 1);
    if (n < 0) {
      CHKERR();
      return -1;
    }
    if (n == 0) {
      w.showSlot(1, "No assignment holds those words");
      continue;
    }
    words = wanted;
    return n;
  }
}

}  // namespace dw
