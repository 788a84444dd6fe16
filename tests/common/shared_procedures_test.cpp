// EXTRAKEYS_, ABORTEDITYN_, ACTIONMSG_, CLRKCD and GODOS.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/abortedit.h"
#include "common/actionmsg.h"
#include "common/dos_routines.h"
#include "common/extrakeys.h"
#include "common/globals.h"
#include "common/shutdown.h"
#include "platform/keys.h"
#include "tests/common/common_fixture.h"

namespace dw {
namespace {

using Opt = std::optional<std::int16_t>;

class ExtraKeys : public test::ScreenTest {};

// The steps run in order, each on the state the previous step left. std::nullopt leaves a slot
// unchanged and 0 empties it. Slot 1 is received as CtrlEnter, slot 2 as CtrlEsc and slot 3 as
// Esc, while the target keys always arrive as themselves.
TEST_F(ExtraKeys, SlotsMoveRemoveAndKeepSubstitutions) {
  using namespace key;
  struct Step {
    const char* what;
    Opt p1, p2, p3;
    std::map<int, int> expect;  // key -> what it is received as
    std::array<std::int16_t, 3> slots;
  };
  const std::vector<Step> steps = {
      {"start-up aliases", F10, F2, KeypadStar,
       {{F10, CtrlEnter}, {F2, CtrlEsc}, {KeypadStar, Esc}, {CtrlEnter, CtrlEnter}, {CtrlEsc, CtrlEsc}, {Esc, Esc}},
       {F10, F2, KeypadStar}},
      {"the same keys again leave one substitution each", F10, F2, KeypadStar,
       {{F10, CtrlEnter}, {F2, CtrlEsc}, {KeypadStar, Esc}},
       {F10, F2, KeypadStar}},
      {"another key moves slot 1", F9, std::nullopt, std::nullopt,
       {{F10, F10}, {F9, CtrlEnter}, {F2, CtrlEsc}, {KeypadStar, Esc}},
       {F9, F2, KeypadStar}},
      {"0 removes slot 2, omitted slots stay", std::nullopt, 0, std::nullopt,
       {{F9, CtrlEnter}, {F2, F2}, {KeypadStar, Esc}},
       {F9, 0, KeypadStar}},
      {"0 everywhere removes all", 0, 0, 0,
       {{F9, F9}, {F10, F10}, {F2, F2}, {KeypadStar, KeypadStar}, {CtrlEnter, CtrlEnter}, {Esc, Esc}},
       {0, 0, 0}},
  };
  for (const auto& s : steps) {
    EXTRAKEYS_(s.p1, s.p2, s.p3);
    // A key that left its slot, such as F10 after step 3, is received unchanged again.
    for (auto [k, as] : s.expect) EXPECT_EQ(screen().substitute(k), as) << s.what << ": key " << k;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(extraKeySlot(i + 1), s.slots[static_cast<std::size_t>(i)]) << s.what;
  }
}

// The aliases apply to peekKey as well as readKey. The peek consumes nothing, so six reads still
// return all six queued keys, and keycode holds the last key read.
TEST_F(ExtraKeys, AliasesReachEveryKeyRead) {
  EXTRAKEYS_(key::F10, key::F2, key::KeypadStar);
  backend.pushKeys({key::F10, key::F2, key::KeypadStar, key::CtrlEnter, key::Esc, key::F3});
  EXPECT_EQ(screen().peekKey(), key::CtrlEnter);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(screen().readKey());
  EXPECT_EQ(got, (std::vector<int>{key::CtrlEnter, key::CtrlEsc, key::Esc, key::CtrlEnter, key::Esc, key::F3}));
  EXPECT_EQ(screen().keycode(), key::F3);
}

TEST_F(ExtraKeys, ClrkcdForgetsTheLastKey) {
  backend.pushKey('a');
  screen().readKey();
  ASSERT_EQ(screen().keycode(), 'a');
  // CLRKCD sets the last key code to 0.
  CLRKCD();
  EXPECT_EQ(screen().keycode(), 0);
}

class AbortEdit : public test::ScreenTest {};

TEST_F(AbortEdit, AnswersByKey) {
  using namespace key;
  struct Case {
    std::vector<int> keys;
    bool aliases;
    const char* answer;
  };
  // CtrlEnter, or F10 while aliased, answers "S"; CtrlEsc, or F2 while aliased, answers "Y". Esc
  // and the KeypadStar alias of Esc are ignored and waiting goes on, so the first other key
  // decides; for example, Esc, KeypadStar, Esc, Esc, F2 gives "Y".
  const std::vector<Case> cases = {
      {{F10}, true, "S"},
      {{CtrlEnter}, true, "S"},
      {{CtrlEnter}, false, "S"},
      {{F2}, true, "Y"},
      {{CtrlEsc}, false, "Y"},
      {{Enter}, true, "N"},
      {{'y'}, true, "N"},
      {{F1}, true, "N"},
      {{Esc, KeypadStar, Esc, Esc, F2}, true, "Y"},
      {{KeypadStar, Down}, true, "N"},
      {{F10}, false, "N"},  // without the alias F10 is just another key
  };
  for (const auto& c : cases) {
    // Globals and screen are reset for each case, so aliases set in one case don't carry into the
    // next.
    resetCommonGlobals();
    screen().reset();
    screen().setBackend(&backend);
    if (c.aliases) EXTRAKEYS_(F10, F2, KeypadStar);
    for (int k : c.keys) backend.pushKey(k);
    // Exactly one key must remain queued afterwards, which shows ABORTEDITYN_ read no further than
    // the key that decided.
    backend.pushKey('z');  // must still be waiting afterwards
    EXPECT_EQ(ABORTEDITYN_(), c.answer) << "first key " << c.keys.front();
    EXPECT_EQ(backend.pendingKeys(), 1u) << "first key " << c.keys.front();
    // Drops the sentinel with a nonblocking read, which RecordingBackend does not record as a key
    // wait.
    backend.readKey(0);
  }
}

TEST_F(AbortEdit, WindowCellsAndRestore) {
  screen().fill(1, 1, kRows, kCols, '.', 0x17);
  screen().cursorAt(5, 7);
  const Grid before = screen().grid();
  backend.pushKeys({key::Esc, 'n'});
  EXPECT_EQ(ABORTEDITYN_(), "N");

  // Shown at the first wait, and unchanged by the ignored Esc.
  ASSERT_EQ(backend.atKeyWait.size(), 2u);
  // The Esc is ignored, which makes two waits, and the screen must be identical at both.
  EXPECT_EQ(backend.atKeyWait[0], backend.atKeyWait[1]);
  const Grid& g = backend.atKeyWait[0];
  const std::vector<std::string> rows = {
      "╔═════════════════════════════════════════╗",
      "║              Lose Changes?              ║",
      "║                                         ║",
      "║  F2          Quit (and Lose Changes)    ║",
      "║  F10         Quit after Saving Changes  ║",
      "║                                         ║",
      "║        Any other key to continue        ║",
      "╚═════════════════════════════════════════╝",
  };
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      Cell want = before.at(r, c);
      // The window covers rows 18 to 25 and columns 20 to 62, 43 cells wide, in attribute 0x30.
      // The names "F2" (row 21, columns 23 and 24) and "F10" (row 22, columns 23 to 25) are drawn
      // in 0x3F.
      if (r >= 18 && c >= 20 && c <= 62) {
        std::string row = test::cp437(rows[static_cast<std::size_t>(r - 18)]);
        ASSERT_EQ(row.size(), 43u);
        bool keyName = (r == 21 && (c == 23 || c == 24)) || (r == 22 && c >= 23 && c <= 25);
        want = Cell{static_cast<std::uint8_t>(row[static_cast<std::size_t>(c - 20)]),
                    static_cast<std::uint8_t>(keyName ? 0x3F : 0x30)};
      }
      EXPECT_EQ(g.at(r, c), want) << "row " << r << " column " << c;
    }
  EXPECT_FALSE(backend.cursor().visible);

  // Gone afterwards: the form beneath and its cursor come back.
  EXPECT_EQ(screen().grid(), before);
  // The cursor is hidden while the window is up and afterwards returns, visible, to row 5, column
  // 7.
  EXPECT_TRUE(screen().cursor().visible);
  EXPECT_EQ(screen().cursor().row, 5);
  EXPECT_EQ(screen().cursor().col, 7);
}

TEST(ActionMsg, TextByAction) {
  const std::vector<std::pair<std::int16_t, std::string>> cases = {
      {1, "Record will be Added"},     {2, "Record will be Changed"}, {3, "Press Enter to Delete"},
      {4, "Press <Enter> to Continue"}, {0, ""},                       {5, ""},
      {-1, ""},
  };
  // Actions 1 to 4 have texts, and any other value gives an empty string; ACTIONMSG_ leaves ACTION
  // as it found it.
  for (const auto& [action, text] : cases) {
    ACTION = action;
    EXPECT_EQ(ACTIONMSG_(), text) << action;
    EXPECT_EQ(ACTION, action);
  }
  // ACTION is a global, so it is put back to 0 for the tests that follow.
  ACTION = 0;
}

// The text is always 30 bytes: shorter text is filled with blanks, and a 34-character text keeps
// only its first 30.
TEST(MessageText, HoldsThirtyBlankFilledBytes) {
  MessageText m;
  EXPECT_EQ(m.view(), std::string(30, ' '));
  m = "Record will be Added";
  EXPECT_EQ(m.view(), "Record will be Added          ");
  EXPECT_EQ(m.trimmed(), "Record will be Added");
  m = "0123456789012345678901234567890123";
  EXPECT_EQ(m.view(), "012345678901234567890123456789");
}

class Godos : public test::ScreenTest {};

// Steps run newest first, and the cancelled step is skipped. The exit code passed to GODOS is the
// child's exit code, for 0, 1 and 3.
TEST_F(Godos, RunsTheShutdownNewestFirstAndExitsWithTheCode) {
  for (std::int16_t code : {0, 1, 3}) {
    test::ChildOutcome out = test::runInChild([code](int fd) {
      onShutdown([fd] { test::sendAll(fd, "terminal;"); });
      onShutdown([fd] { test::sendAll(fd, "TRACK;"); });
      ShutdownId gone = onShutdown([fd] { test::sendAll(fd, "cancelled;"); });
      onShutdown([fd] { test::sendAll(fd, "CLIENTS;"); });
      cancelShutdown(gone);
      GODOS(code);
    });
    ASSERT_TRUE(out.exited) << code;
    EXPECT_EQ(out.exitCode, code);
    EXPECT_EQ(out.sent, "CLIENTS;TRACK;terminal;");
  }
}

// GODOS(1), called from inside a shutdown step, runs only the steps that haven't run yet, and its
// code wins, so each step appears once: "last;failing close;first;".
TEST_F(Godos, AStepThatEndsTheProgramLeavesTheRestToRunOnce) {
  test::ChildOutcome out = test::runInChild([](int fd) {
    onShutdown([fd] { test::sendAll(fd, "first;"); });
    onShutdown([fd] {
      test::sendAll(fd, "failing close;");
      GODOS(1);  // what CHKERR does when closing a file fails
    });
    onShutdown([fd] { test::sendAll(fd, "last;"); });
    GODOS(0);
  });
  ASSERT_TRUE(out.exited);
  EXPECT_EQ(out.exitCode, 1);
  EXPECT_EQ(out.sent, "last;failing close;first;");
}

TEST_F(Godos, NormalEndRunsStepsOnceAndRestoresTheTerminal) {
  struct CountingBackend : test::RecordingBackend {
    int shutdowns = 0;
    void shutdown() override { ++shutdowns; }
  } counting;
  screen().setBackend(&counting);
  int runs = 0;
  onShutdown([&] { ++runs; });
  // The second runShutdown finds no steps left, because each step is removed once it runs; the
  // backend's shutdown is still called both times.
  runShutdown();
  runShutdown();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(pendingShutdownSteps(), 0);
  EXPECT_EQ(counting.shutdowns, 2);  // asked each time; putting the terminal back twice is harmless
  // counting is destroyed at the end of this test, so the screen must not keep pointing at it.
  screen().setBackend(&backend);
}

}  // namespace
}  // namespace dw
