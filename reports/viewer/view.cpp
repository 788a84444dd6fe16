#include "reports/viewer/view.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/chkerr.h"
#include "common/cp437.h"
#include "common/runtime/field_window.h"
#include "common/runtime/layout.h"
#include "common/screen.h"
#include "common/shutdown.h"
#include "platform/engine/mem_table.h"
#include "platform/error.h"
#include "platform/folded_search.h"
#include "platform/keys.h"
#include "platform/line_file.h"
#include "reports/device/getdevice.h"

namespace dw {
namespace {

constexpr int kPageLines = 23;           // report lines on the screen, rows 2 to 24
constexpr int kFirstTextRow = 2;
constexpr int kLastTextRow = 24;
constexpr int kScreenCols = 80;
constexpr std::int32_t kBeyondLast = 999'999'999;  // a line past any report's end
constexpr int kReadAheadPages = 3;
constexpr std::size_t kMaxBuffers = 256;
constexpr std::int64_t kBufferBytes = 5'870;
constexpr std::int64_t kMemoryReserve = 12'000;
constexpr int kMaxLeftColumn = 181;
constexpr std::size_t kSearchSize = 25;
// Names tried for the line index before giving up: with 900,000 to draw
// from, running out means the folder cannot take one at all.
constexpr int kIndexNameTries = 1000;
// Numbering this many lines at once is long enough to show that the viewer
// is reading before it is done.
constexpr std::int32_t kLongRead = 10'000;

constexpr std::uint8_t kTextAttr = 0x17;  // light grey on blue
constexpr std::uint8_t kBarAttr = 0x70;   // black on light grey: rows 1 and 25
constexpr std::uint8_t kHelpAttr = 0x30;
constexpr std::uint8_t kHelpKeyAttr = 0x3F;

constexpr const char* kReading = "*** Reading Lines ***";
constexpr const char* kSearching = "*** Searching ***";
constexpr const char* kStartOfReport = "*** Start of Report ***";
constexpr const char* kEndOfReport = "*** End of Report ***";
constexpr const char* kFound = "*** Found ***";
constexpr const char* kNotFound = "*** Not Found ***";

// Display slots of the viewer's window.
constexpr int kMessageSlot = 1;
constexpr int kRowsSlot = 2;
constexpr int kColumnsSlot = 3;
// Its fields.
constexpr int kSearchEntry = 2;

struct PageBuffer {
  std::int32_t firstLine = 0;  // 0: holds nothing
  std::array<TextLine, kPageLines> lines;
  std::uint8_t count = 0;
};
std::function<std::string()>& indexNameSource() {
  static std::function<std::string()> source;
  return source;
}

std::string drawIndexName() {
  if (indexNameSource()) return indexNameSource()();
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int> six(100000, 999999);
  return "$T" + std::to_string(six(gen)) + ".TMP";
}

// The first of `count` lines from `lines` on that holds `wanted` once its
// letters a to z are capitals; -1 when none does.
int firstLineHolding(const TextLine* lines, int count, std::string_view wanted) {
  for (int i = 0; i < count; ++i) {
    const TextLine& line = lines[i];
    if (findFolded(std::string_view(line.data(), line.size()), wanted) != std::string_view::npos) return i;
  }
  return -1;
}

// Blank at program start; what the user last searched for afterwards.
std::array<char, kSearchSize> searchText = [] {
  std::array<char, kSearchSize> a;
  a.fill(' ');
  return a;
}();

const Layout& viewerLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 1;
    l.col = 1;
    l.rows = kRows;
    l.cols = kCols;
    l.attr = kTextAttr;
    const std::string arrows{static_cast<char>(27), static_cast<char>(18), static_cast<char>(26)};
    l.draws = {
        FillDraw{1, 1, kRows, kCols, ' ', kTextAttr},
        FillDraw{1, 1, 1, kCols, ' ', kBarAttr},
        FillDraw{kRows, 1, 1, kCols, ' ', kBarAttr},
        TextDraw{kRows, 2, "Rows", kBarAttr},
        TextDraw{kRows, 20, "Columns", kBarAttr},
        TextDraw{kRows, 53, arrows, kBarAttr},
        TextDraw{kRows, 56, "-Move", kBarAttr},
        TextDraw{kRows, 63, "Esc", kBarAttr},
        TextDraw{kRows, 66, "-Exit", kBarAttr},
        TextDraw{kRows, 73, "F1", kBarAttr},
        TextDraw{kRows, 75, "-Help", kBarAttr},
    };
    l.slots = {
        SlotSpec{1, 2, 78, kBarAttr},
        SlotSpec{kRows, 7, 11, kBarAttr},
        SlotSpec{kRows, 28, 7, kBarAttr},
    };
    l.fields = {
        anchorField(1, 1),
        entryField(1, 13, Picture::text(kSearchSize), option::Capitals | option::LeadingBlanksRemoved, {},
                   kBarAttr, kBarAttr),
    };
    return l;
  }();
  return layout;
}

// The key help: a window of its own at a fixed place, not a help-file topic.
const Layout& helpLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 3;
    l.col = 17;
    l.rows = 21;
    l.cols = 50;
    l.attr = kHelpAttr;
    const auto ch = [](int c) { return std::string(1, static_cast<char>(c)); };
    l.draws = {
        FillDraw{1, 1, 20, 48, ' ', kHelpAttr},
        BoxDraw{1, 1, 20, 48, Frame::Double, kHelpAttr},
        TextDraw{1, 22, " Help ", kHelpKeyAttr},
        VLineDraw{3, 15, 15, cp437::Vertical, kHelpAttr},
        ShadowDraw{1, 1, 20, 48, 2, 0x07},
    };
    struct Row {
      int row;
      const char* key;
      int arrow;  // 0: none
      const char* text;
    };
    static const Row rows[] = {
        {3, "Up", 24, "Move up one Line"},
        {4, "Down", 25, "Move down one line"},
        {5, "Right", 26, "Move 10 spaces to the right"},
        {6, "Left", 27, "Move 10 spaces to the left"},
        {7, "PgUp", 0, "Move up one screen"},
        {8, "PgDn", 0, "Move down one screen"},
        {9, "Home", 0, "Move to left side of report"},
        {10, "End", 0, "Move to right side of report"},
        {11, "PgUp", 0, "Move to top of report"},
        {12, "PgDn", 0, "Move to bottom of report"},
        {14, "S", 0, "Search"},
        {15, "N", 0, "Next occurance (Search again)"},
        {17, "Esc", 0, "Exit"},
    };
    for (const Row& r : rows) {
      l.draws.push_back(TextDraw{r.row, 5, r.key, kHelpKeyAttr});
      if (r.arrow != 0) {
        l.draws.push_back(TextDraw{r.row, 11, "(", kHelpAttr});
        l.draws.push_back(TextDraw{r.row, 12, ch(r.arrow), kHelpKeyAttr});
        l.draws.push_back(TextDraw{r.row, 13, ")", kHelpAttr});
      }
      l.draws.push_back(TextDraw{r.row, 17, r.text, kHelpAttr});
    }
    l.draws.push_back(TextDraw{11, 4, "^", kHelpAttr});
    l.draws.push_back(TextDraw{12, 4, "^", kHelpAttr});
    l.draws.push_back(TextDraw{19, 11, "^ means press with [", kHelpAttr});
    l.draws.push_back(TextDraw{19, 31, "Ctrl", kHelpKeyAttr});
    l.draws.push_back(TextDraw{19, 35, "] key", kHelpAttr});
    return l;
  }();
  return layout;
}

std::string trimmedSearch() {
  std::string s(searchText.data(), searchText.size());
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool blankSearch() { return trimmedSearch().empty(); }

class Viewer {
 public:
  ~Viewer() { leave(); }

  // Start steps 1 to 5. False: the file cannot be opened (or not even one
  // page buffer fits), and the viewer returns without showing anything.
  bool start(std::string_view fileName) {
    if (!file_.open(std::string(fileName))) return false;
    nextPosition_ = 1;
    blankRun_ = 0;
    linesIndexed_ = 0;
    allRead_ = false;

    createIndex();
    // Deleted however the program ends, even through the error check below.
    shutdownStep_ = onShutdown([this] { index_.closeAndDelete(); });
    CHKERR("VIEW_/177");

    buffers_.clear();
    PageBuffer empty;
    for (auto& l : empty.lines) l.fill(' ');
    // The viewer cannot work without one buffer, so the first is taken
    // whatever the host says about its memory.
    while (buffers_.count() < kMaxBuffers &&
           (buffers_.count() == 0 || freeMemory() >= kMemoryReserve + kBufferBytes)) {
      if (!buffers_.add(empty)) break;
    }
    if (buffers_.count() == 0) return false;
    // The table never grows or shrinks while the viewer runs, so its entries
    // stay where they are: looking for a line need not go through it.
    entries_.clear();
    for (std::size_t i = 1; i <= buffers_.count(); ++i) entries_.push_back(buffers_.at(i));
    lastRequested_ = 0;
    nextSlot_ = 1;
    return true;
  }

  void run() {
    FieldWindow w(viewerLayout());
    window_ = &w;
    w.bind(kSearchEntry, searchText);
    w.cursorOff();
    topLine_ = 1;
    leftColumn_ = 1;
    redraw();
    DEVICE_MESSAGE = "";
    for (;;) {
      showMessage(DEVICE_MESSAGE.trimmed());
      showPosition();
      // The line index is on disk whenever the user has the screen.
      index_.flush();
      CHKERR("VIEW_/620");
      const int k = screen().readKey();
      DEVICE_MESSAGE = "";
      if (k == key::Esc || k == key::CtrlEsc) break;
      actOn(k);
    }
    leave();
    window_ = nullptr;
  }

 private:
  // A new file under a new name: a name that is taken, by a file or a link
  // planted in the shared folder, is passed over for another.
  void createIndex() {
    for (int tries = 0; tries < kIndexNameTries; ++tries) {
      if (index_.create(drawIndexName()) || !index_.nameTaken()) return;
    }
    setError(err::AccessDenied, "NO FREE TEMPORARY FILE NAME");
  }

  void leave() {
    file_.close();
    index_.closeAndDelete();
    if (shutdownStep_ != 0) cancelShutdown(shutdownStep_);
    shutdownStep_ = 0;
    entries_.clear();
    buffers_.clear();
  }

  // Row 1's message. Showing the text it already shows is skipped: reading
  // and searching show theirs for every line they touch.
  void showMessage(std::string_view text) {
    if (messageShown_ == text) return;
    window_->showSlot(kMessageSlot, text);
    messageShown_ = text;
  }
  void message(const char* text) { showMessage(text); }

  void showPosition() {
    const std::int32_t bottom = bottomLine_;
    window_->showSlot(kRowsSlot, std::to_string(topLine_) + "-" + std::to_string(bottom));
    window_->showSlot(kColumnsSlot, std::to_string(leftColumn_) + "-" + std::to_string(leftColumn_ + kScreenCols - 1));
  }

  void showLine(int row, const TextLine& line) {
    const std::size_t from = static_cast<std::size_t>(leftColumn_ - 1);
    std::string shown(kScreenCols, ' ');
    for (std::size_t i = 0; i < shown.size() && from + i < line.size(); ++i) shown[i] = line[from + i];
    window_->show(row, 1, shown, kTextAttr);
  }

  // ---- Lines from the file ----

  bool readFromFile(std::int32_t n, TextLine& out) {
    message(kReading);
    if (n < 1) return false;
    if (n <= linesIndexed_) {
      std::int32_t pos = 0;
      index_.read(n, pos);
      CHKERR("VIEW_/584");
      std::int64_t taken = 0;
      file_.readLine(pos, out, taken);
      CHKERR("VIEW_/586");
      return true;
    }
    if (allRead_) return false;
    if (n - linesIndexed_ > kLongRead) screen().flush();
    while (linesIndexed_ < n) {
      // Never more lines at once than are still to be numbered, so the line
      // asked for is always the last one scanned.
      const auto want = static_cast<std::size_t>(
          std::clamp<std::int64_t>(std::int64_t{n} - linesIndexed_, 1, static_cast<std::int64_t>(spans_.size())));
      std::size_t got = 0;
      if (!file_.scanRun(nextPosition_, spans_.data(), want, got)) CHKERR("VIEW_/607");
      for (std::size_t i = 0; i < got; ++i) {
        const LineSpan& span = spans_[i];
        // Line starts are kept as 32-bit positions; a report never comes
        // near that, so what lies beyond is taken as the end.
        if (span.atEnd || nextPosition_ > std::numeric_limits<std::int32_t>::max()) {
          allRead_ = true;
          return false;
        }
        const std::int64_t start = nextPosition_;
        nextPosition_ = start + span.taken;
        if (span.blank) {
          if (blankRun_ == 2) continue;
          ++blankRun_;
        } else {
          blankRun_ = 0;
        }
        ++linesIndexed_;
        if (!index_.add(static_cast<std::int32_t>(start))) CHKERR("VIEW_/620");
      }
    }
    // Only the line asked for is built; those passed on the way are numbered.
    file_.lastLine(out);
    return true;
  }

  // ---- Page buffers ----

  // Fills the next slot with the page beginning at line s; returns the slot.
  std::size_t fillSlot(std::int32_t s) {
    const std::size_t slot = nextSlot_;
    page_.firstLine = s;
    page_.count = 0;
    for (std::int32_t n = s; n < s + kPageLines; ++n) {
      if (!readFromFile(n, page_.lines[page_.count])) break;
      ++page_.count;
    }
    // Every line read was written whole; the slots after them are blank.
    for (std::size_t i = page_.count; i < page_.lines.size(); ++i) page_.lines[i].fill(' ');
    if (page_.count == 0) page_.firstLine = 0;
    buffers_.put(slot, page_);
    CHKERR("VIEW_/546");
    nextSlot_ = nextSlot_ % buffers_.count() + 1;
    return slot;
  }

  static bool holds(const PageBuffer& b, std::int32_t n) {
    return b.firstLine > 0 && b.firstLine <= n && n <= b.firstLine + b.count - 1;
  }

  // A page buffer that holds line n, or null. Every buffer that holds a line
  // holds the same text for it, so the one that gave the last line is asked
  // first: lines are mostly wanted in order.
  const PageBuffer* bufferHolding(std::int32_t n) {
    if (hint_ < entries_.size() && holds(*entries_[hint_], n)) return entries_[hint_];
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (holds(*entries_[i], n)) {
        hint_ = i;
        return entries_[i];
      }
    }
    return nullptr;
  }

  bool getLine(std::int32_t n, TextLine& out) {
    if (const PageBuffer* b = bufferHolding(n)) {
      out = b->lines[static_cast<std::size_t>(n - b->firstLine)];
      return true;
    }
    if (allRead_ && n > linesIndexed_) return false;
    const std::int32_t pageStart = n > lastRequested_ ? n : (n >= kPageLines ? n - (kPageLines - 1) : 1);
    lastRequested_ = n;
    const std::size_t slot = fillSlot(pageStart);
    const PageBuffer* b = entries_[slot - 1];
    hint_ = slot - 1;
    if (b->count == 0 || n > b->firstLine + b->count - 1) return false;
    // Taken before reading ahead: with fewer than four buffers the read-ahead
    // comes round to this slot.
    out = b->lines[static_cast<std::size_t>(n - pageStart)];
    const int others = static_cast<int>(buffers_.count()) - 1;
    if (pageStart == n) {
      for (int k = 1; k <= std::min(kReadAheadPages, others); ++k) {
        const std::int32_t s = n + k * kPageLines;
        if (allRead_ && s > linesIndexed_) break;
        fillSlot(s);
      }
    } else if (pageStart > kPageLines && others > 0) {
      // Moving backward: the page before is likely wanted next.
      fillSlot(pageStart - kPageLines);
    }
    return true;
  }

  // ---- The screen ----

  void redraw() {
    bottomLine_ = topLine_ - 1;
    int shown = 0;
    TextLine line;
    for (std::int32_t n = topLine_; n < topLine_ + kPageLines; ++n) {
      if (!getLine(n, line)) break;
      bottomLine_ = n;
      showLine(kFirstTextRow + shown, line);
      ++shown;
    }
    if (shown < kPageLines) window_->blank(kFirstTextRow + shown, 1, kPageLines - shown, kScreenCols, kTextAttr);
  }

  void actOn(int k) {
    TextLine line;
    switch (k) {
      case key::Up:
        if (topLine_ > 1) {
          if (bottomLine_ == topLine_ + kPageLines - 1) --bottomLine_;
          --topLine_;
          window_->scroll(kFirstTextRow, 1, kPageLines, kScreenCols, -1, kTextAttr);
          if (getLine(topLine_, line)) showLine(kFirstTextRow, line);
        } else {
          DEVICE_MESSAGE = kStartOfReport;
        }
        break;
      case key::Down:
        if (getLine(topLine_ + kPageLines, line)) {
          ++topLine_;
          ++bottomLine_;
          window_->scroll(kFirstTextRow, 1, kPageLines, kScreenCols, 1, kTextAttr);
          showLine(kLastTextRow, line);
        } else {
          DEVICE_MESSAGE = kEndOfReport;
        }
        break;
      case key::PgUp:
        if (topLine_ > kPageLines) {
          topLine_ -= kPageLines;
          redraw();
        } else if (topLine_ > 1) {
          topLine_ = 1;
          redraw();
          DEVICE_MESSAGE = kStartOfReport;
        } else {
          DEVICE_MESSAGE = kStartOfReport;
        }
        break;
      case key::PgDn:
        if (!allRead_ ? getLine(topLine_ + kPageLines, line) : topLine_ + 2 * kPageLines - 1 <= linesIndexed_) {
          topLine_ += kPageLines;
        } else {
          topLine_ = std::max<std::int32_t>(1, linesIndexed_ - (kPageLines - 1));
          DEVICE_MESSAGE = kEndOfReport;
        }
        redraw();
        break;
      case key::CtrlPgUp:
        if (topLine_ > 1) {
          topLine_ = 1;
          redraw();
        }
        DEVICE_MESSAGE = kStartOfReport;
        break;
      case key::CtrlPgDn:
        getLine(kBeyondLast, line);
        topLine_ = linesIndexed_ < kPageLines ? 1 : linesIndexed_ - (kPageLines - 1);
        redraw();
        DEVICE_MESSAGE = kEndOfReport;
        break;
      case key::Home:
        if (leftColumn_ > 1) {
          leftColumn_ = 1;
          redraw();
        }
        break;
      case key::End: {
        int m = 0;
        for (std::int32_t n = topLine_; n <= bottomLine_; ++n)
          if (getLine(n, line)) m = std::max(m, static_cast<int>(lineLength(line)));
        leftColumn_ = static_cast<std::int16_t>(std::max(1, m - m % 10 - 69));
        redraw();
        break;
      }
      case key::Right:
        if (leftColumn_ < kMaxLeftColumn - 1) {
          leftColumn_ += 10;
          redraw();
        }
        break;
      case key::Left:
        if (leftColumn_ > 1) {
          leftColumn_ -= 10;
          redraw();
        }
        break;
      case key::ctrl('S'):
        searchPrompt();
        if (!blankSearch()) search();
        break;
      case key::ctrl('N'):
        if (blankSearch()) searchPrompt();
        if (!blankSearch()) search();
        break;
      case key::F1:
        help();
        break;
      default:
        break;
    }
  }

  void searchPrompt() {
    FieldWindow& w = *window_;
    showMessage("Search for:");
    w.display(kSearchEntry);
    messageShown_ = kUnknownMessage;  // the entry is drawn over the message field
    // F2 (Ctrl-Esc) gives up the search like Esc, but stays in the viewer.
    w.arm(key::CtrlEsc);
    w.select(kSearchEntry);
    w.accept();
    const bool backwards = w.field() == 1 || screen().keycode() == key::CtrlEsc;
    w.disarm(key::CtrlEsc);
    showMessage("");
    w.cursorOff();
    if (backwards) searchText.fill(' ');
  }

  void search() {
    message(kSearching);
    screen().flush();
    const std::string wanted = trimmedSearch();
    TextLine line;
    std::int32_t n = topLine_ + 1;
    while (n <= kBeyondLast) {
      // Lines already in a page buffer are looked through a page at a time;
      // the others come in through getLine, which reads them as it always does.
      if (const PageBuffer* b = bufferHolding(n)) {
        const std::int32_t last = std::min(b->firstLine + b->count - 1, kBeyondLast);
        const int k = firstLineHolding(&b->lines[static_cast<std::size_t>(n - b->firstLine)], last - n + 1, wanted);
        if (k >= 0) return found(n + k);
        n = last + 1;
        continue;
      }
      if (!getLine(n, line)) {
        DEVICE_MESSAGE = kNotFound;
        return;
      }
      if (firstLineHolding(&line, 1, wanted) == 0) return found(n);
      ++n;
    }
    DEVICE_MESSAGE = kNotFound;
  }

  void found(std::int32_t n) {
    if (allRead_ && n + (kPageLines - 1) > linesIndexed_)
      topLine_ = std::max<std::int32_t>(1, linesIndexed_ - (kPageLines - 1));
    else
      topLine_ = n;
    redraw();
    DEVICE_MESSAGE = kFound;
  }

  void help() {
    Window w(3, 17, 21, 50);
    drawLayout(w, helpLayout());
    screen().cursorOff();
    screen().readKey();
  }

  LineFile file_;
  RecordIndexFile index_;
  ShutdownId shutdownStep_ = 0;
  MemTable<PageBuffer> buffers_;
  PageBuffer page_;
  FieldWindow* window_ = nullptr;
  static constexpr std::string_view kUnknownMessage{"\x01"};
  std::string messageShown_{kUnknownMessage};
  std::vector<const PageBuffer*> entries_;  // the table's entries, in table order
  std::size_t hint_ = 0;                    // index into entries_ of the last buffer used
  std::array<LineSpan, 512> spans_;         // lines being numbered

  std::int32_t topLine_ = 1;
  std::int32_t bottomLine_ = 0;
  std::int16_t leftColumn_ = 1;
  std::int32_t linesIndexed_ = 0;
  std::int64_t nextPosition_ = 1;
  bool allRead_ = false;
  std::uint8_t blankRun_ = 0;
  std::int32_t lastRequested_ = 0;
  std::size_t nextSlot_ = 1;
};

}  // namespace

void VIEW_(std::string_view fileName) {
  Viewer v;
  if (!v.start(fileName)) return;
  v.run();
}

void resetViewerSearch() { searchText.fill(' '); }

void setViewerIndexNames(std::function<std::string()> draw) { indexNameSource() = std::move(draw); }

}  // namespace dw
