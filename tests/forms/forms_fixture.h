#pragma once
// The assignment form and its editor on the headless screen, over real data
// files in a scratch directory: a fixture that opens the three files, a
// backend that remembers the screen and cursor at every wait for a key and
// can run another station's work at a given place in the key queue, and
// helpers to read a window's cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/extrakeys.h"
#include "common/globals.h"
#include "common/help_file.h"
#include "common/screen.h"
#include "common/window.h"
#include "platform/error.h"
#include "platform/headless_backend.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/file_layouts.h"
#include "records/record_buffers.h"
#include "tests/engine/scratch_dir.h"
#include "tests/support/program_state.h"
#include "tests/engine/track_io.h"
#include "tracker/procedures.h"

namespace dw::test {

class FormBackend : public HeadlessBackend {
 public:
  struct Wait {
    Grid grid;
    CursorState cursor;
  };

  // A code to put in the key queue: when the program reaches it, `event`
  // runs (another station writing, say) and the program reads on.
  int event(std::function<void()> event) {
    events_.push_back(std::move(event));
    return kEventBase + static_cast<int>(events_.size()) - 1;
  }

  int readKey(int timeoutMs) override {
    for (;;) {
      const Wait now{shown(), cursor()};
      const int code = HeadlessBackend::readKey(timeoutMs);
      if (code >= kEventBase && code < kEventBase + static_cast<int>(events_.size())) {
        events_[static_cast<std::size_t>(code - kEventBase)]();
        continue;
      }
      if (timeoutMs < 0) waits.push_back(now);
      return code;
    }
  }

  std::vector<Wait> waits;

 private:
  static constexpr int kEventBase = 1'000'000;
  std::vector<std::function<void()>> events_;
};

// A window's cells on a grid, in window rows and columns.
class WindowView {
 public:
  WindowView(const Grid& grid, const Rect& rect) : grid_(grid), rect_(rect) {}
  const Cell& cell(int r, int c) const { return grid_.at(rect_.row + r - 1, rect_.col + c - 1); }
  std::uint8_t ch(int r, int c) const { return cell(r, c).ch; }
  std::uint8_t attr(int r, int c) const { return cell(r, c).attr; }
  std::string text(int r, int c, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(ch(r, c + i));
    return s;
  }
  bool attrRun(int r, int c, int n, std::uint8_t a) const {
    for (int i = 0; i < n; ++i)
      if (attr(r, c + i) != a) return false;
    return true;
  }
  bool charRun(int r, int c, int n, std::uint8_t ch) const {
    for (int i = 0; i < n; ++i)
      if (this->ch(r, c + i) != ch) return false;
    return true;
  }

 private:
  const Grid& grid_;
  Rect rect_;
};

// Input places of the assignment form, in window rows and columns.
struct Place {
  int row, col;
};
inline constexpr Place kDate{4, 13}, kPriority{4, 34}, kLan{4, 44}, kDoc{4, 57}, kCustomer{5, 13},
    kTrCode{6, 13}, kProblem{7, 13}, kProblem2{8, 13}, kReassign{10, 18}, kFixed{10, 51}, kDateFixed{11, 51},
    kMinutes{12, 51}, kComment1{14, 14}, kComment4{17, 14};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetProgramState(&backend);
    resetExtraKeys();
    setHelpFile("");
    EXTRAKEYS_(key::F10, key::F2, key::KeypadStar);
    createAndOpenDataFiles();
    ASSERT_TRUE(other.file.open()) << errorText();
  }
  void TearDown() override {
    other.file.close();
    closeDataFiles();
    resetProgramState(nullptr);
    resetExtraKeys();
  }

  // An assignment as a list shows it.
  static TrackRecord sample() {
    TrackRecord r;
    r.DATE = 69000;
    r.PRIORITY = 3;
    r.LAN = 2;
    r.DOC_NUMBER = 1234;
    r.CLIENT_LN = "SMITH";
    r.TR_CODE = 12;
    r.PROBLEM = "Printer jams";
    r.FIXED = "NO";
    r.COMMENT1 = "Cleaned the rollers";
    return r;
  }

  // Stores a record with its memo through the program's buffers.
  RecPos store(const TrackRecord& r, std::string_view memo = "") {
    TRA = r;
    TRA_MEMO = memo;
    EXPECT_TRUE(TRACK_FILE.add()) << errorText();
    return TRACK_FILE.position();
  }

  // What a list does before Enter or Del: the record read into the buffer.
  void readIntoBuffer(RecPos pos) { ASSERT_TRUE(TRACK_FILE.getByPosition(pos)) << errorText(); }

  // Runs the form with `action` on what the buffer holds.
  static void runForm(int action) {
    ACTION = static_cast<std::int16_t>(action);
    UPD_TRACK();
  }

  // Where the form opens (no window beneath it in these tests).
  static Rect formRect() { return placeWindow(Focus{}, 19, 64); }
  WindowView formAt(std::size_t wait) const { return WindowView(waitAt(wait).grid, formRect()); }
  const FormBackend::Wait& waitAt(std::size_t n) const {
    EXPECT_LT(n, backend.waits.size());
    return backend.waits.at(std::min(n, backend.waits.size() - 1));
  }
  // The cursor stood at the start of the input at `p` while waiting.
  bool cursorOn(std::size_t wait, Place p) const {
    const Rect r = formRect();
    const CursorState& c = waitAt(wait).cursor;
    return c.visible && c.row == r.row + p.row - 1 && c.col == r.col + p.col - 1;
  }
  std::string messageAt(std::size_t wait) const { return formAt(wait).text(2, 17, 30); }
  static bool hasText(const Grid& g, std::string_view text) {
    for (int r = 1; r <= kRows; ++r) {
      std::string row;
      for (int c = 1; c <= kCols; ++c) row += static_cast<char>(g.at(r, c).ch);
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The stored record at `pos` as another station reads it.
  TrackRecord storedAt(RecPos pos) {
    EXPECT_TRUE(other.get(pos)) << "record " << pos << " " << errorText();
    return other.rec;
  }
  std::int64_t storedCount() { return other.file.count(); }

  ScratchDir dir{true};
  FormBackend backend;
  // Another station on the same directory: its own handle on TRACK.DAT.
  TrackIo other{dir.file("TRACK.DAT")};
};

// Keys for typing a text.
inline std::vector<int> typed(std::string_view text) {
  std::vector<int> keys;
  for (unsigned char c : text) keys.push_back(c);
  return keys;
}

inline void push(FormBackend& b, const std::vector<int>& keys) {
  for (int k : keys) b.pushKey(k);
}

}  // namespace dw::test
