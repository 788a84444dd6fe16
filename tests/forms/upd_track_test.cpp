// The assignment form on one station: its cells, each way through it (add,
// change, copy, delete, show), required inputs, the Lose Changes? answers,
// Esc walking back, F3 and the duplicate-key refusal.
#include <sqlite3.h>

#include "platform/date.h"
#include "tests/forms/forms_fixture.h"

namespace dw::test {
namespace {

using Forms = FormsTest;

TEST_F(Forms, WindowCellsAndEditColours) {
  // Something beneath, so the shadow shows.
  screen().fill(1, 1, 25, 80, '.', 0x1E);
  std::vector<int> keys(12, key::Tab);
  keys.push_back(key::F2);
  push(backend, keys);
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 1);

  const WindowView w = formAt(0);
  // Frame, dividers, message line.
  EXPECT_EQ(w.cell(1, 1), (Cell{0xC9, 0x4F}));
  EXPECT_TRUE(w.charRun(1, 2, 61, 0xCD));
  EXPECT_EQ(w.cell(1, 63), (Cell{0xBB, 0x4F}));
  EXPECT_EQ(w.cell(18, 1), (Cell{0xC8, 0x4F}));
  EXPECT_EQ(w.cell(18, 63), (Cell{0xBC, 0x4F}));
  for (int r : {2, 4, 8, 10, 17}) {
    EXPECT_EQ(w.cell(r, 1), (Cell{0xBA, 0x4F})) << r;
    EXPECT_EQ(w.cell(r, 63), (Cell{0xBA, 0x4F})) << r;
  }
  for (int r : {3, 9}) {
    EXPECT_EQ(w.cell(r, 1), (Cell{0xC7, 0x4F})) << r;
    EXPECT_TRUE(w.charRun(r, 2, 61, 0xC4)) << r;
    EXPECT_EQ(w.cell(r, 63), (Cell{0xB6, 0x4F})) << r;
  }
  EXPECT_TRUE(w.attrRun(2, 2, 61, 0x0B));
  EXPECT_EQ(w.text(2, 17, 30), "     Record will be Added     ");

  // Labels.
  struct Label {
    int row, col;
    const char* text;
  };
  for (const Label& l : {Label{4, 3, "Date"}, Label{4, 11, ":"}, Label{4, 24, "Priority:"}, Label{4, 39, "LAN:"},
                         Label{4, 48, "DOC No.:"}, Label{5, 3, "Customer:"}, Label{6, 3, "TR Code :"},
                         Label{7, 3, "Problem :"}, Label{10, 3, "Reassigned To:"}, Label{10, 42, "Fixed  :"},
                         Label{11, 42, "Date"}, Label{11, 49, ":"}, Label{12, 42, "Minutes:"},
                         Label{14, 3, "Problems"}, Label{15, 3, "Solution"}, Label{10, 56, "YES"},
                         Label{10, 60, "NO"}}) {
    const int n = static_cast<int>(std::string_view(l.text).size());
    EXPECT_EQ(w.text(l.row, l.col, n), l.text);
    EXPECT_TRUE(w.attrRun(l.row, l.col, n, 0x47)) << l.text;
  }
  // "OR" blinks on its black band; the line runs down from it and turns.
  EXPECT_TRUE(w.attrRun(10, 26, 15, 0x8B));
  EXPECT_EQ(w.text(10, 26, 15), "       OR      ");
  EXPECT_EQ(w.attr(10, 25), 0x4F);
  for (int r : {10, 11, 12}) EXPECT_EQ(w.cell(r, 41), (Cell{0xB3, 0x4F})) << r;
  EXPECT_EQ(w.cell(13, 12), (Cell{0xDA, 0x4F}));
  EXPECT_TRUE(w.charRun(13, 13, 28, 0xC4));
  EXPECT_EQ(w.cell(13, 41), (Cell{0xD9, 0x4F}));
  for (int r : {14, 15, 16, 17}) EXPECT_EQ(w.cell(r, 12), (Cell{0xB3, 0x4F})) << r;
  // Shadow: down column 64 from row 2, along row 19 from column 3; what lies
  // beneath shows through.
  for (int r : {2, 10, 18, 19}) EXPECT_EQ(w.cell(r, 64), (Cell{'.', 0x07})) << r;
  EXPECT_EQ(w.cell(19, 3), (Cell{'.', 0x07}));
  EXPECT_EQ(w.cell(19, 2), (Cell{'.', 0x1E}));
  EXPECT_EQ(w.cell(1, 64), (Cell{'.', 0x1E}));
  // A new assignment's fixed flag is blank with neither choice highlighted.
  EXPECT_EQ(w.text(kFixed.row, kFixed.col, 3), "   ");

  // Each input in turn: its edit colours while the cursor is in it, the
  // window's colours once left.
  struct Edit {
    Place at;
    int width;
    std::uint8_t attr;
  };
  const Edit edits[] = {{kDate, 8, 0x70},      {kPriority, 2, 0x70},  {kLan, 2, 0x70},
                        {kDoc, 4, 0x0F},       {kCustomer, 15, 0x0F}, {kTrCode, 3, 0x70},
                        {kProblem, 45, 0x70},  {kProblem2, 45, 0x70}, {kReassign, 8, 0x70},
                        {kFixed, 3, 0x70},     {kDateFixed, 8, 0x70}, {kMinutes, 3, 0x0F}};
  for (std::size_t i = 0; i < std::size(edits); ++i) {
    const Edit& e = edits[i];
    EXPECT_TRUE(formAt(i).attrRun(e.at.row, e.at.col, e.width, e.attr)) << i;
    EXPECT_TRUE(formAt(i + 1).attrRun(e.at.row, e.at.col, e.width, 0x4F)) << i;
    if (e.at.row != kFixed.row || e.at.col != kFixed.col) {
      EXPECT_TRUE(cursorOn(i, e.at)) << i;
    }
  }
  // The form is gone afterwards.
  EXPECT_EQ(screen().grid().at(formRect().row, formRect().col), (Cell{'.', 0x1E}));
  EXPECT_EQ(MESSAGE_TEXT.trimmed(), "");
}

TEST_F(Forms, AddingWritesEveryInputAsTyped) {
  std::vector<int> keys;
  auto input = [&](std::string_view text) {
    for (int k : typed(text)) keys.push_back(k);
    keys.push_back(key::Enter);
  };
  input("070394");
  input("5");
  input("7");
  input("1234");
  input("  Smith");
  input("12");
  input("  Printer jams");
  input("  again");
  input("BOB");
  input("y");
  input("070494");
  input("30");
  input("Cleaned");
  input("");
  input("");
  input("  done");
  push(backend, keys);
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(messageAt(0), "     Record will be Added     ");
  ASSERT_EQ(storedCount(), 1);

  const TrackRecord r = storedAt(TRACK_FILE.position());
  EXPECT_EQ(r.DATE, dayNumber(1994, 7, 3));
  EXPECT_EQ(r.PRIORITY, 5);
  EXPECT_EQ(r.LAN, 7);
  EXPECT_EQ(r.DOC_NUMBER, 1234);
  EXPECT_EQ(r.CLIENT_LN, "Smith");  // leading blanks removed
  EXPECT_EQ(r.TR_CODE, 12);
  EXPECT_EQ(r.PROBLEM, "  Printer jams");  // kept: the first problem line has no such option
  EXPECT_EQ(r.PROBLEM2, "again");
  EXPECT_EQ(r.REASSIGN, "BOB");
  EXPECT_EQ(r.FIXED, "YES");
  EXPECT_EQ(r.DATE_FIX, dayNumber(1994, 7, 4));
  EXPECT_EQ(r.TOTAL_TIME, 30);
  EXPECT_EQ(r.COMMENT1, "Cleaned");
  EXPECT_TRUE(r.COMMENT2.isBlank());
  EXPECT_EQ(r.COMMENT4, "done");
  EXPECT_EQ(other.memoText(), "");
  // The written record is in the buffer for the list.
  EXPECT_EQ(TRA, r);
}

// DOC number and minutes start in insert mode; an input without the option
// keeps the mode in force, which starts as overwrite.
TEST_F(Forms, InsertModeStartsOnDocNumberAndStaysForLaterInputs) {
  TrackRecord r = sample();
  r.LAN = 34;
  r.DOC_NUMBER = 12;
  const RecPos pos = store(r);
  readIntoBuffer(pos);
  push(backend, {key::Enter, key::Enter,              // date, priority
                 key::Right, '9', key::Enter,         // LAN: overwrite
                 key::Right, '9', key::Enter,         // DOC: insert
                 'X', key::F10});                     // customer: still insert
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  const TrackRecord s = storedAt(pos);
  EXPECT_EQ(s.LAN, 39);
  EXPECT_EQ(s.DOC_NUMBER, 192);
  EXPECT_EQ(s.CLIENT_LN, "XSMITH");
}

TEST_F(Forms, RequiredInputsRefuseEnterAndStopTheF10Pass) {
  // Enter and F10 on the blank date are refused; F10 with the date typed
  // takes it and stops on the blank priority.
  push(backend, {key::Enter, key::F10});
  push(backend, typed("070394"));
  push(backend, {key::F10, '2', key::F10});
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(backend.beeps(), 3);
  EXPECT_TRUE(cursorOn(1, kDate));
  EXPECT_TRUE(cursorOn(2, kDate));
  EXPECT_TRUE(cursorOn(9, kPriority));
  ASSERT_EQ(storedCount(), 1);
  const TrackRecord r = storedAt(TRACK_FILE.position());
  EXPECT_EQ(r.DATE, dayNumber(1994, 7, 3));
  EXPECT_EQ(r.PRIORITY, 2);
}

TEST_F(Forms, RequiredInputsPassedOverWithTabAreWrittenBlank) {
  push(backend, {key::Tab, key::Tab, key::F10});
  runForm(1);
  EXPECT_EQ(backend.beeps(), 0);
  EXPECT_EQ(ACTION, 0);
  ASSERT_EQ(storedCount(), 1);
  const TrackRecord r = storedAt(TRACK_FILE.position());
  EXPECT_EQ(r.DATE, 0);
  EXPECT_EQ(r.PRIORITY, 0);
}

TEST_F(Forms, ChangingWritesTheRecordBackInItsPlace) {
  const RecPos pos = store(sample(), "note");
  readIntoBuffer(pos);
  push(backend, {key::Enter, '7', key::Enter, key::F10});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(messageAt(0), "    Record will be Changed    ");
  EXPECT_EQ(formAt(0).text(kCustomer.row, kCustomer.col, 15), "SMITH          ");
  EXPECT_EQ(formAt(0).text(kFixed.row, kFixed.col, 3), "NO ");
  EXPECT_EQ(formAt(0).attr(10, 60), 0x70);  // "NO" highlighted
  EXPECT_EQ(formAt(0).attr(10, 56), 0x47);
  EXPECT_EQ(storedCount(), 1);
  TrackRecord expected = sample();
  expected.PRIORITY = 7;
  EXPECT_EQ(storedAt(pos), expected);
  EXPECT_EQ(other.memoText(), "note");
  EXPECT_EQ(TRA, expected);
  EXPECT_EQ(TRACK_FILE.position(), pos);
}

// Dates before the two-digit-year window show as " 7/05/10"; going through
// them with Enter, or passing them with F10, saves the century they had.
TEST_F(Forms, UntypedDatesBeforeTheYearWindowKeepTheirCentury) {
  TrackRecord old = sample();
  old.DATE = dayNumber(1910, 7, 5);
  old.DATE_FIX = dayNumber(1912, 1, 2);
  old.FIXED = "YES";
  const RecPos pos = store(old);
  readIntoBuffer(pos);
  push(backend, {key::Enter, '7', key::Enter, key::F10});
  runForm(2);
  EXPECT_EQ(formAt(1).text(kDate.row, kDate.col, 8), " 7/05/10");
  EXPECT_EQ(formAt(1).text(kDateFixed.row, kDateFixed.col, 8), " 1/02/12");
  TrackRecord expected = old;
  expected.PRIORITY = 7;
  EXPECT_EQ(storedAt(pos), expected);
}

TEST_F(Forms, CopyStartsFromTheValuesInTheBuffer) {
  const RecPos original = store(sample());
  readIntoBuffer(original);  // the list copied the highlighted record
  push(backend, {key::F10});
  runForm(1);
  EXPECT_EQ(ACTION, 0);
  ASSERT_EQ(storedCount(), 2);
  const RecPos copy = TRACK_FILE.position();
  EXPECT_NE(copy, original);
  EXPECT_EQ(storedAt(copy), sample());
  EXPECT_EQ(storedAt(original), sample());
}

TEST_F(Forms, DeleteAndShowCompleteOnlyWithEnterOrF10) {
  struct Case {
    int action;
    int key;
    bool gone;
    int after;
    const char* message;
  };
  const Case cases[] = {
      {3, key::Enter, true, 0, "     Press Enter to Delete    "},
      {3, key::F10, true, 0, nullptr},
      {3, key::Esc, false, 3, nullptr},
      {3, key::F2, false, 3, nullptr},
      {3, key::KeypadStar, false, 3, nullptr},
      {4, key::Enter, false, 0, "   Press <Enter> to Continue  "},
  };
  for (const Case& c : cases) {
    backend.waits.clear();
    const RecPos pos = store(sample());
    readIntoBuffer(pos);
    backend.pushKey(c.key);
    runForm(c.action);
    EXPECT_EQ(backend.pendingKeys(), 0u) << c.key;
    EXPECT_EQ(ACTION, c.after) << c.key;
    EXPECT_EQ(other.get(pos), !c.gone) << c.key;
    if (c.message) {
      EXPECT_EQ(messageAt(0), c.message);
    }
    // The inputs are shown but the cursor waits at the prompt.
    EXPECT_EQ(formAt(0).text(kCustomer.row, kCustomer.col, 5), "SMITH");
    EXPECT_FALSE(waitAt(0).cursor.visible);
  }
}

TEST_F(Forms, DeletePromptRefusesOtherKeysAndThenAsksBeforeLeaving) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  push(backend, {'x', key::Up, key::Tab, key::ShiftTab, key::F3, key::Down,  // refused
                 key::F2, 'n',                                               // Lose Changes? no
                 key::F2, key::F2});                                         // Lose Changes? yes
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(backend.beeps(), 6);
  for (std::size_t i = 1; i <= 6; ++i) EXPECT_EQ(messageAt(i), "     Press Enter to Delete    ") << i;
  EXPECT_TRUE(hasText(waitAt(7).grid, "Lose Changes?"));
  EXPECT_FALSE(hasText(waitAt(8).grid, "Lose Changes?"));
  EXPECT_TRUE(hasText(waitAt(9).grid, "Lose Changes?"));
  EXPECT_EQ(ACTION, 3);
  EXPECT_TRUE(other.get(pos));
}

TEST_F(Forms, SaveAnswerOnTheDeletePromptDeletes) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  push(backend, {'x', key::F2, key::F10});
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(storedCount(), 0);
}

TEST_F(Forms, LoseChangesAnswers) {
  struct Case {
    std::vector<int> answer;
    double stored;
    int after;
  };
  const Case cases[] = {
      {{key::F2}, 3, 2},                           // lose them
      {{key::CtrlEsc}, 3, 2},
      {{key::F10}, 7, 0},                          // save
      {{'q', key::Enter, key::F10}, 7, 0},         // back to the same input, the typing still there
      {{key::Esc, key::Esc, key::F2}, 3, 2},       // Esc leaves the question up
  };
  for (const Case& c : cases) {
    backend.waits.clear();
    const RecPos pos = store(sample());
    readIntoBuffer(pos);
    push(backend, {key::Enter, '7', key::F2});
    push(backend, c.answer);
    runForm(2);
    EXPECT_EQ(backend.pendingKeys(), 0u) << c.answer.front();
    EXPECT_EQ(storedAt(pos).PRIORITY, c.stored) << c.answer.front();
    EXPECT_EQ(ACTION, c.after) << c.answer.front();
    EXPECT_FALSE(hasText(waitAt(2).grid, "Lose Changes?"));
    EXPECT_TRUE(hasText(waitAt(3).grid, "Lose Changes?"));
    if (c.answer.front() == 'q') {
      EXPECT_FALSE(hasText(waitAt(4).grid, "Lose Changes?"));
      EXPECT_EQ(waitAt(4).cursor.row, formRect().row + kPriority.row - 1);
      EXPECT_EQ(formAt(4).text(kPriority.row, kPriority.col, 2), "7 ");
    }
    if (c.answer.front() == key::Esc) {
      EXPECT_TRUE(hasText(waitAt(5).grid, "Lose Changes?"));
    }
  }
}

TEST_F(Forms, EscWalksBackOverVisitedInputsAndLeavesFromTheFirst) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  push(backend, {key::Enter, key::Enter, key::Enter, key::Esc, key::Esc, key::Esc, key::Esc});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  const Place expected[] = {kDate, kPriority, kLan, kDoc, kLan, kPriority, kDate};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_TRUE(cursorOn(i, expected[i])) << i;
  EXPECT_EQ(backend.waits.size(), 7u);  // nothing asked: nothing was changed
  EXPECT_EQ(ACTION, 2);
}

TEST_F(Forms, EscOutOfAChangedFormAsksAndNoGoesBackToTheFirstInput) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  push(backend, {key::Enter, key::Enter, '9', key::Esc, key::Esc, key::Esc,  // typed on LAN, then back out
                 'n', key::F2, key::F2});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_FALSE(hasText(waitAt(5).grid, "Lose Changes?"));
  EXPECT_TRUE(hasText(waitAt(6).grid, "Lose Changes?"));
  EXPECT_TRUE(cursorOn(7, kDate));
  EXPECT_FALSE(hasText(waitAt(7).grid, "Lose Changes?"));
  EXPECT_TRUE(hasText(waitAt(8).grid, "Lose Changes?"));
  EXPECT_EQ(storedAt(pos), sample());
  EXPECT_EQ(ACTION, 2);
}

// Whether a text stands anywhere on a screen the user saw.
bool onScreen(const Grid& g, std::string_view text) {
  for (int r = 1; r <= kRows; ++r) {
    std::string row;
    for (int c = 1; c <= kCols; ++c) row += static_cast<char>(g.at(r, c).ch);
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// F3 opens the look-up list over the form; leaving it with Esc picks nothing
// and puts the cursor back on the input with ACTION as it was. (What the
// lists open on and what a pick does is in the catalogue tests.)
TEST_F(Forms, F3OnTheCustomerOpensTheClientListAndEscPicksNothing) {
  CLI.CLIENT_LN = "SMITH";
  ASSERT_TRUE(CLIENTS_FILE.add());
  CLI = ClientRecord{};
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  push(backend, {key::Enter, key::Enter, key::Enter, key::Enter, key::F3, key::Esc});
  // A name that is not in the file (typed in insert mode, which the DOC
  // number left on): the list opens at the next one.
  push(backend, {'X', key::F3, key::Esc, key::F10});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);

  EXPECT_TRUE(onScreen(backend.waits.at(5).grid, "SMITH"));
  EXPECT_TRUE(cursorOn(6, kCustomer));
  EXPECT_EQ(messageAt(6), "    Record will be Changed    ");
  EXPECT_TRUE(onScreen(backend.waits.at(8).grid, "SMITH"));
  EXPECT_TRUE(cursorOn(9, kCustomer));
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(storedAt(pos).CLIENT_LN, "XSMITH");
}

TEST_F(Forms, F3OnTheTroubleCodeAndProblemOpenTheCodeListAndEscPicksNothing) {
  for (auto [code, text] : {std::pair{"12", "PRINTER JAMS"}, std::pair{"9", "NETWORK DOWN"}}) {
    TRC.TRCODE = code;
    TRC.TRDESCRIBE = text;
    ASSERT_TRUE(TRCODE_FILE.add());
  }
  TRC = TrcodeRecord{};
  TrackRecord r = sample();
  r.PROBLEM = "NETWORK DOWN";
  const RecPos pos = store(r);
  readIntoBuffer(pos);
  push(backend, {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::F3, key::Esc, key::Enter,
                 key::F3, key::Esc, key::F2});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_TRUE(onScreen(backend.waits.at(6).grid, "PRINTER JAMS"));
  EXPECT_TRUE(cursorOn(7, kTrCode));
  EXPECT_TRUE(onScreen(backend.waits.at(9).grid, "NETWORK DOWN"));
  EXPECT_TRUE(cursorOn(10, kProblem));
  EXPECT_EQ(ACTION, 2);  // nothing picked, nothing changed: F2 left at once
  EXPECT_EQ(storedAt(pos).TR_CODE, r.TR_CODE);
}

TEST_F(Forms, F3ElsewhereCompletesTheInputWithoutTheRequiredTest) {
  push(backend, {key::F3, '8', key::F3, key::F10});
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(backend.beeps(), 0);
  EXPECT_TRUE(cursorOn(1, kPriority));
  EXPECT_TRUE(cursorOn(3, kLan));
  EXPECT_EQ(formAt(3).text(kPriority.row, kPriority.col, 2), " 8");
  const TrackRecord s = storedAt(TRACK_FILE.position());
  EXPECT_EQ(s.PRIORITY, 8);
  EXPECT_EQ(s.DATE, 0);
}

// An index added to the file by hand can refuse a write as a duplicate.
TEST_F(Forms, DuplicateKeyRefusalKeepsTheUsersValues) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("TRACK.DAT").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE UNIQUE INDEX by_hand ON track(doc_number)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const RecPos first = store(sample());
  TRA = sample();
  TRA.PRIORITY = 4;
  push(backend, {key::F10, key::Enter, key::Enter, key::Enter, '7', '7', key::F10});
  runForm(1);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(messageAt(1), "     CREATES DUPLICATE KEY    ");
  EXPECT_TRUE(cursorOn(1, kDate));
  EXPECT_EQ(formAt(1).text(kPriority.row, kPriority.col, 2), " 4");
  EXPECT_EQ(messageAt(2), "     Record will be Added     ");
  EXPECT_EQ(ACTION, 0);
  ASSERT_EQ(storedCount(), 2);
  EXPECT_EQ(storedAt(TRACK_FILE.position()).DOC_NUMBER, 77);
  EXPECT_EQ(storedAt(first), sample());
}

TEST_F(Forms, DuplicateKeyOnAChangeGivesTheHoldBack) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("TRACK.DAT").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE UNIQUE INDEX by_hand ON track(doc_number)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  store(sample());
  TrackRecord second = sample();
  second.DOC_NUMBER = 99;
  const RecPos pos = store(second);
  readIntoBuffer(pos);
  const auto limit = engine::waitLimit();
  engine::setWaitLimit(std::chrono::milliseconds(300));
  bool otherWrote = false;
  const int otherWrites = backend.event([&] {
    // Another station can write at once: the refused change holds nothing.
    if (other.get(pos)) {
      other.rec.REASSIGN = "ANN";
      otherWrote = other.put(other.rec);
    }
  });
  push(backend, {key::Enter, key::Enter, key::Enter, '1', '2', '3', '4', key::F10, otherWrites, key::F2, key::F2});
  runForm(2);
  engine::setWaitLimit(limit);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(messageAt(8), "     CREATES DUPLICATE KEY    ");
  EXPECT_TRUE(otherWrote);
  EXPECT_EQ(storedAt(pos).DOC_NUMBER, 99);
  EXPECT_EQ(storedAt(pos).REASSIGN, "ANN");
}

}  // namespace
}  // namespace dw::test
