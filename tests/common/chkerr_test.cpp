// CHKERR: the log line, the error box cell for cell, the beeps, the key and
// the end of the program. Every case that finds an error ends its process,
// so it runs in a forked child that sends back, from a shutdown step, what
// the screen showed while it waited for the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/chkerr.h"
#include "common/shutdown.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "tests/common/common_fixture.h"

namespace dw {
namespace {

// Every cell is filled with this character and attribute first, so any cell the box or its shadow
// leaves alone can be checked against them.
constexpr std::uint8_t kBeneathChar = 'x';
constexpr std::uint8_t kBeneathAttr = 0x1F;

struct BoxRun {
  Grid shown;              // the screen while CHKERR waited for its key
  bool cursorVisible = true;
  std::vector<test::Beep> beeps;
  // Stays -1 when the child sent back too little to parse; a real count is 0 or more.
  int keysLeft = -1;
  test::ChildOutcome outcome;
};

// Runs CHKERR in a child over a screen full of 'x' in white on blue, with the
// given error, tag, key and clock.
BoxRun runChkerr(int code, const std::string& text, const std::string& tag, int keyCode,
                 DateTime when = {1994, 3, 7, 9, 5, 0, 0}, bool withBackend = true) {
  BoxRun run;
  // Everything in this lambda runs in the forked child, because CHKERR ends the process when it
  // finds an error; the parent sees only what the shutdown step writes to out, and how the child
  // ended.
  run.outcome = test::runInChild([&](int out) {
    test::RecordingBackend backend;
    screen().reset();
    screen().setBackend(withBackend ? &backend : nullptr);
    screen().fill(1, 1, kRows, kCols, kBeneathChar, kBeneathAttr);
    // The key is queued before CHKERR runs, so its wait for a key returns at once instead of
    // hanging until the deadline.
    backend.pushKey(keyCode);
    // A fixed clock makes the date and time in the ERROR.LOG line predictable.
    setClockSource([when] { return when; });
    // Shutdown steps still run when CHKERR ends the program, so this is the one point where the
    // child can report what it showed.
    onShutdown([&backend, out] {
      std::string msg;
      // Prefers the grid captured at the last blocking key wait. Without a wait, as when no
      // backend is set, it falls back to the grid shown now.
      const Grid& g = backend.atKeyWait.empty() ? backend.shown() : backend.atKeyWait.back();
      // Message layout: two bytes per cell (character, then attribute), then a '1' or '0' for the
      // cursor, then the pending key count as one digit, then one "hz/centiseconds;" entry per
      // beep.
      for (const Cell& c : g.cells) {
        msg += static_cast<char>(c.ch);
        msg += static_cast<char>(c.attr);
      }
      msg += backend.cursor().visible ? '1' : '0';
      // A single digit, which is enough for the one key that runChkerr queues.
      msg += static_cast<char>('0' + backend.pendingKeys());
      for (const auto& b : backend.beepsHeard) msg += std::to_string(b.hz) + "/" + std::to_string(b.centiseconds) + ";";
      test::sendAll(out, msg);
    });
    setError(code, text);
    CHKERR(tag);
  });
  const std::string& s = run.outcome.sent;
  // Parses only when the grid and both flags arrived; otherwise run keeps its defaults, and the
  // checks on it fail.
  if (s.size() >= 2 * kRows * kCols + 2) {
    for (std::size_t i = 0; i < run.shown.cells.size(); ++i)
      run.shown.cells[i] = Cell{static_cast<std::uint8_t>(s[2 * i]), static_cast<std::uint8_t>(s[2 * i + 1])};
    run.cursorVisible = s[2 * kRows * kCols] == '1';
    run.keysLeft = s[2 * kRows * kCols + 1] - '0';
    std::string beeps = s.substr(2 * kRows * kCols + 2);
    // Each beep entry runs up to its ';'. For example, "150/16;150/16;" becomes two Beep{150, 16}.
    for (std::size_t p = 0; p < beeps.size();) {
      std::size_t slash = beeps.find('/', p), semi = beeps.find(';', p);
      run.beeps.push_back({std::stoi(beeps.substr(p, slash - p)), std::stoi(beeps.substr(slash + 1, semi - slash - 1))});
      p = semi + 1;
    }
  }
  return run;
}

// One row of the expected box as characters (cp437, 48 cells); 'x' is the
// screen beneath showing through.
std::string inner(const std::string& utf8) {
  // Pads or cuts the body to 44 bytes and frames it with two border bytes, giving 46. The two
  // shadow columns keep the 'x' beneath, because the shadow changes only the attribute. That makes
  // 48 cells.
  std::string body = test::cp437(utf8);
  body.resize(44, ' ');
  return test::cp437("║") + body + test::cp437("║") + "xx";
}

// One row of expected attributes from runs of letters: R box, C banner,
// G value panel, B value line, Y message, S shadow, . beneath unchanged.
std::string attrs(std::initializer_list<std::pair<char, int>> runs) {
  // Joins the runs in order. For example, {{'R', 46}, {'S', 2}} gives 46 R's followed by two S's,
  // 48 letters in all.
  std::string s;
  for (auto [letter, n] : runs) s.append(static_cast<std::size_t>(n), letter);
  return s;
}

// '.' and any letter not listed map to kBeneathAttr, the attribute of the untouched screen.
std::uint8_t attrOf(char letter) {
  switch (letter) {
    case 'R': return 0x47;
    case 'C': return 0x30;
    case 'G': return 0x70;
    case 'B': return 0x71;
    case 'Y': return 0x4E;
    case 'S': return 0x07;
    default: return kBeneathAttr;
  }
}

// The whole error box as it must look, for a value line pair.
void expectErrorBox(const Grid& g, const std::string& line1, const std::string& line2) {
  // The top and bottom rows are a corner, 44 repeated border bytes, a corner and two shadow
  // columns: 48 bytes.
  const std::string top = test::cp437("╔") + std::string(44, '\xCD') + test::cp437("╗") + "xx";
  const std::string bottom = test::cp437("╚") + std::string(44, '\xCD') + test::cp437("╝") + "xx";
  // The value is padded or cut to 30 between two 8-byte frames, so 8 + 30 + 8 = 46 cells before
  // the shadow.
  auto valueRow = [](std::string v) {
    v.resize(30, ' ');
    return test::cp437("║     │ ") + v + test::cp437(" │     ║") + "xx";
  };
  const std::vector<std::string> text = {
      top,
      inner(""),
      inner(""),
      inner("     █████  ██████  ██████  ██████   ██"),
      inner("     ██       ██    ██  ██  ██  ██   ██"),
      inner("     █████    ██    ██  ██  ██████   ██"),
      inner("        ██    ██    ██  ██  ██       ▀▀"),
      inner("     █████    ██    ██████  ██       ██"),
      inner(""),
      inner(""),
      inner("  An unexpected error has occurred.  Write"),
      inner("  down the information contained in the"),
      inner("  box below and call your support person"),
      inner("  as soon as possible."),
      inner(""),
      inner("     ┌────────────────────────────────┐"),
      valueRow(line1),
      valueRow(line2),
      inner("     └────────────────────────────────┘"),
      inner(""),
      inner("       Press any key to exit to DOS..."),
      bottom,
      std::string(48, 'x'),
  };
  const std::string plain = attrs({{'R', 46}, {'S', 2}});
  const std::string banner = attrs({{'R', 4}, {'C', 38}, {'R', 4}, {'S', 2}});
  const std::string panel = attrs({{'R', 6}, {'G', 34}, {'R', 6}, {'S', 2}});
  // 6 + 2 + 30 + 2 + 6 + 2 = 48: the value line sits inside the panel, which sits inside the box.
  const std::string value = attrs({{'R', 6}, {'G', 2}, {'B', 30}, {'G', 2}, {'R', 6}, {'S', 2}});
  // On the box's top row the two columns to its right keep their attribute. The shadow starts one
  // row down and, on the row below the box, two columns to the right.
  const std::vector<std::string> colour = {
      attrs({{'R', 46}, {'.', 2}}),
      plain,
      banner, banner, banner, banner, banner, banner, banner,
      plain,
      attrs({{'R', 3}, {'Y', 33}, {'R', 2}, {'Y', 5}, {'R', 3}, {'S', 2}}),
      attrs({{'R', 3}, {'Y', 20}, {'R', 1}, {'Y', 9}, {'R', 1}, {'Y', 2}, {'R', 1}, {'Y', 3}, {'R', 6}, {'S', 2}}),
      attrs({{'R', 3}, {'Y', 13}, {'R', 1}, {'Y', 4}, {'R', 1}, {'Y', 12}, {'R', 1}, {'Y', 6}, {'R', 5}, {'S', 2}}),
      attrs({{'R', 3}, {'Y', 7}, {'R', 1}, {'Y', 12}, {'R', 23}, {'S', 2}}),
      plain,
      panel, value, value, panel,
      plain, plain, plain,
      attrs({{'.', 2}, {'S', 46}}),
  };
  // The box with its shadow covers 23 screen rows (2 to 24) and 48 columns (18 to 65).
  ASSERT_EQ(text.size(), 23u);
  ASSERT_EQ(colour.size(), 23u);
  // Checks every cell of the screen, so anything CHKERR drew outside the box also fails the test.
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      const Cell& got = g.at(r, c);
      bool inBox = r >= 2 && r <= 24 && c >= 18 && c <= 65;
      Cell want{kBeneathChar, kBeneathAttr};
      if (inBox) {
        // Screen row 2 is row 0 of the expected text and colour; column 18 is byte 0.
        const std::string& t = text[static_cast<std::size_t>(r - 2)];
        const std::string& a = colour[static_cast<std::size_t>(r - 2)];
        ASSERT_EQ(t.size(), 48u) << "expected text row " << r - 1;
        ASSERT_EQ(a.size(), 48u) << "expected colour row " << r - 1;
        want = Cell{static_cast<std::uint8_t>(t[static_cast<std::size_t>(c - 18)]),
                    attrOf(a[static_cast<std::size_t>(c - 18)])};
      }
      EXPECT_EQ(got.ch, want.ch) << "screen row " << r << " column " << c;
      EXPECT_EQ(got.attr, want.attr) << "screen row " << r << " column " << c;
    }
}

// Each test gets a fresh current directory, so ERROR.LOG starts out absent unless the test writes
// one.
class Chkerr : public test::ScreenTest {
 protected:
  test::ScratchDir dir;
};

// Runs in the test process itself: with no error set, CHKERR returns, and it must leave no log,
// draw nothing, beep not at all, and leave the queued 'a' unread, with or without a tag.
TEST_F(Chkerr, SuccessTouchesNothing) {
  screen().fill(1, 1, kRows, kCols, kBeneathChar, kBeneathAttr);
  const Grid before = screen().grid();
  backend.pushKey('a');
  clearError();
  CHKERR("VIEW_/177");
  CHKERR();
  EXPECT_FALSE(std::filesystem::exists("ERROR.LOG"));
  EXPECT_EQ(screen().grid(), before);
  EXPECT_TRUE(backend.beepsHeard.empty());
  EXPECT_EQ(backend.pendingKeys(), 1u);
}

TEST_F(Chkerr, LogsShowsTheBoxBeepsAndEndsWithOne) {
  BoxRun run = runChkerr(35, "RECORD NOT FOUND", "", 'q');
  ASSERT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.exitCode, 1);
  // The hour is padded with a blank to two places, and the empty tag is still written as an empty
  // quoted field.
  EXPECT_EQ(test::readFile("ERROR.LOG"), "\"94/03/07\",\" 9:05\",35,\"RECORD NOT FOUND\",\"\"\r\n");
  expectErrorBox(run.shown, "RECORD NOT FOUND", "");
  EXPECT_FALSE(run.cursorVisible);
  // The one key queued was read by CHKERR's wait.
  EXPECT_EQ(run.keysLeft, 0);
  // Three beeps of 150 Hz, each 16 centiseconds long.
  EXPECT_EQ(run.beeps, (std::vector<test::Beep>{{150, 16}, {150, 16}, {150, 16}}));
}

TEST_F(Chkerr, EveryKeyEndsWithOne) {
  // Any key ends the program, including keys such as F10 and KeypadStar that the extra-keys
  // procedure can alias elsewhere.
  for (int k : {key::Esc, key::Enter, key::CtrlEsc, key::F10, key::KeypadStar, static_cast<int>('a')}) {
    BoxRun run = runChkerr(5, "ACCESS DENIED", "", k);
    ASSERT_TRUE(run.outcome.exited) << k;
    EXPECT_EQ(run.outcome.exitCode, 1) << k;
    EXPECT_EQ(run.keysLeft, 0) << k;
  }
}

// The 36-character text is cut to 32 in the log but to 30 in the box. The 30-character tag is cut
// to 15 in the log and to 25 in the box. Midnight is logged as 24:00, and 2003 as "03".
TEST_F(Chkerr, LongTextAndTagAreCutDifferentlyInBoxAndLog) {
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 36
  const std::string tag = "LONGPROCEDURE_/123456789012345";       // 30
  BoxRun run = runChkerr(36, text, tag, 'q', {2003, 11, 30, 0, 0, 0, 0});
  ASSERT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.exitCode, 1);
  EXPECT_EQ(test::readFile("ERROR.LOG"),
            "\"03/11/30\",\"24:00\",36,\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\",\"LONGPROCEDURE_/\"\r\n");
  expectErrorBox(run.shown, text.substr(0, 30), tag.substr(0, 25));
}

// The earlier line stays, and the new line follows it.
TEST_F(Chkerr, AppendsToAnExistingLog) {
  const std::string earlier = "\"94/03/06\",\"17:00\",40,\"CREATES DUPLICATE KEY\",\"\"\r\n";
  test::writeFile("ERROR.LOG", earlier);
  BoxRun run = runChkerr(37, "FILE NOT OPEN", "SHWCNCL_/29", key::Enter, {1994, 3, 7, 14, 30, 0, 0});
  ASSERT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.exitCode, 1);
  EXPECT_EQ(test::readFile("ERROR.LOG"),
            earlier + "\"94/03/07\",\"14:30\",37,\"FILE NOT OPEN\",\"SHWCNCL_/29\"\r\n");
  expectErrorBox(run.shown, "FILE NOT OPEN", "SHWCNCL_/29");
}

TEST_F(Chkerr, UnwritableLogStillShowsTheBoxAndEndsWithOne) {
  // A directory named ERROR.LOG makes the append fail. The box is still shown, the program still
  // ends with 1, and the directory is left as it was.
  std::filesystem::create_directory("ERROR.LOG");
  BoxRun run = runChkerr(64, "SHARING VIOLATION", "VIEW_/546", 'q');
  ASSERT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.exitCode, 1);
  EXPECT_TRUE(std::filesystem::is_directory("ERROR.LOG"));
  expectErrorBox(run.shown, "SHARING VIOLATION", "VIEW_/546");
}

TEST_F(Chkerr, WithoutAScreenItLogsAndEndsWithoutWaiting) {
  // With no backend, nothing is drawn and no key is awaited, so only the exit and the log line are
  // checked.
  BoxRun run = runChkerr(2, "FILE NOT FOUND", "", 'q', {1994, 3, 7, 9, 5, 0, 0}, /*withBackend=*/false);
  ASSERT_TRUE(run.outcome.exited);
  EXPECT_EQ(run.outcome.exitCode, 1);
  EXPECT_EQ(test::readFile("ERROR.LOG"), "\"94/03/07\",\" 9:05\",2,\"FILE NOT FOUND\",\"\"\r\n");
}

}  // namespace
}  // namespace dw
