/*
 * Runs the viewer through the fixture with scripted keys and checks the screens recorded at each
 * wait for a key. s[0] is the first screen and s[i] is the screen after the i-th key. The checks
 * read the row and column ranges on row 25, the message on row 1, the lines on rows 2 to 24, and
 * the attributes. Covered are the scrolling and paging edges, the collapsing of blank runs, the
 * sideways shift and the 255-character limit, the search, the help window, the size and removal of
 * the temporary index, and the failure paths.
 */
#include <filesystem>
#include <string>

#include "platform/keys.h"
#include "reports/device/getdevice.h"
#include "reports/viewer/view.h"
#include "tests/viewer/viewer_fixture.h"

namespace dw::test {
namespace {

constexpr int kCtrlS = key::ctrl('S');
constexpr int kCtrlN = key::ctrl('N');

// Line n of the screen shows on row n - top + 2; a short helper for that row.
std::string shownLine(const Grid& g, int row) {
  std::string s = rowText(g, row);
  // A blank row gives npos + 1 == 0 and so "".
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST_F(ViewerTest, SmallFileAtExactCells) {
  // A carriage return overwrites from the first column and the line keeps its
  // greater length; a form feed is kept as it is.
  writeFile("r.txt", "First line\r\nABC\rx\r\n\fPage two\r\n");
  // With no keys there is only one screen, the one on which the closing Esc was pressed.
  const auto& s = view("r.txt", {});
  ASSERT_EQ(s.size(), 1u);
  const Grid& g = s[0];

  EXPECT_EQ(shownLine(g, 2), "First line");
  // "ABC", then CR, then "x": the x lands on column 1 and the line keeps its length of three.
  EXPECT_EQ(shownLine(g, 3), "xBC");
  EXPECT_EQ(shownLine(g, 4), "\fPage two");
  for (int r = 5; r <= 24; ++r) EXPECT_EQ(shownLine(g, r), "") << "row " << r;

  std::string bottom(80, ' ');
  // Columns are 1-based like the screen's, hence col - 1.
  const auto put = [&](int col, const std::string& t) { bottom.replace(col - 1, t.size(), t); };
  put(2, "Rows");
  put(7, "1-3");
  put(20, "Columns");
  put(28, "1-80");
  put(53, "\x1b\x12\x1a");
  put(56, "-Move");
  put(63, "Esc");
  put(66, "-Exit");
  put(73, "F1");
  put(75, "-Help");
  EXPECT_EQ(rowText(g, 25), bottom);
  // Row 1 is blank when there is no message.
  EXPECT_EQ(rowText(g, 1), std::string(80, ' '));

  for (int c = 1; c <= 80; ++c) {
    // Every column of both bars and of the first and last text rows carries the attribute given
    // here.
    EXPECT_EQ(g.at(1, c).attr, 0x70) << c;
    EXPECT_EQ(g.at(25, c).attr, 0x70) << c;
    EXPECT_EQ(g.at(2, c).attr, 0x17) << c;
    EXPECT_EQ(g.at(24, c).attr, 0x17) << c;
  }
}

TEST_F(ViewerTest, EmptyFileGivesTheEdgeMessages) {
  writeFile("empty.txt", "");
  struct Case {
    int key;
    const char* message;
  };
  // Each key goes to a fresh view of the same empty file.
  const Case cases[] = {{key::Down, "*** End of Report ***"},
                        {key::PgDn, "*** End of Report ***"},
                        {key::Up, "*** Start of Report ***"},
                        {key::PgUp, "*** Start of Report ***"},
                        {key::CtrlPgUp, "*** Start of Report ***"},
                        {key::CtrlPgDn, "*** End of Report ***"}};
  for (const Case& c : cases) {
    const auto& s = view("empty.txt", {c.key});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(rowsValue(s[1]), "1-0") << c.key;
    EXPECT_EQ(columnsValue(s[1]), "1-80") << c.key;
    EXPECT_EQ(messageText(s[1]), c.message) << c.key;
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(shownLine(s[1], r), "") << c.key << " row " << r;
  }
}

TEST_F(ViewerTest, DownAndUpScrollOneLineUntilTheEdges) {
  writeFile("r.txt", numberedLines(30));
  // s[1] comes after the first Up, s[2] to s[9] after the eight Downs, and s[10] after the last
  // Up.
  const auto& s = view("r.txt", {key::Up, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
                                 key::Down, key::Down, key::Up});
  EXPECT_EQ(messageText(s[1]), "*** Start of Report ***");
  EXPECT_EQ(rowsValue(s[1]), "1-23");
  EXPECT_EQ(messageText(s[2]), "");  // a message lasts for one key only
  EXPECT_EQ(rowsValue(s[2]), "2-24");
  EXPECT_EQ(shownLine(s[2], 2), "Line 2");
  EXPECT_EQ(shownLine(s[2], 24), "Line 24");
  // With 30 lines and 23 rows, the last top line is 30 - 23 + 1 = 8, reached by the seventh Down
  // (s[8]).
  EXPECT_EQ(rowsValue(s[8]), "8-30");
  EXPECT_EQ(shownLine(s[8], 24), "Line 30");
  EXPECT_EQ(messageText(s[8]), "");
  // The eighth Down cannot move, so only the message changes.
  EXPECT_EQ(rowsValue(s[9]), "8-30");
  EXPECT_EQ(messageText(s[9]), "*** End of Report ***");
  EXPECT_EQ(rowsValue(s[10]), "7-29");
  EXPECT_EQ(shownLine(s[10], 2), "Line 7");
  EXPECT_EQ(shownLine(s[10], 3), "Line 8");
  EXPECT_EQ(shownLine(s[10], 24), "Line 29");
}

TEST_F(ViewerTest, PagesAndJumps) {
  writeFile("30.txt", numberedLines(30));
  {
    // s[1] comes after PgDn and s[2] and s[3] after the two PgUps.
    const auto& s = view("30.txt", {key::PgDn, key::PgUp, key::PgUp});
    EXPECT_EQ(rowsValue(s[1]), "8-30");
    EXPECT_EQ(messageText(s[1]), "*** End of Report ***");
    EXPECT_EQ(shownLine(s[1], 2), "Line 8");
    // PgUp from 8 would go to line -15 and is held at 1.
    EXPECT_EQ(rowsValue(s[2]), "1-23");
    EXPECT_EQ(messageText(s[2]), "*** Start of Report ***");
    EXPECT_EQ(rowsValue(s[3]), "1-23");
    EXPECT_EQ(messageText(s[3]), "*** Start of Report ***");
  }
  writeFile("100.txt", numberedLines(100));
  {
    // Read the whole file, back to the top, then down to line 40.
    const auto& s = view("100.txt", {key::CtrlPgDn, key::CtrlPgUp, key::PgDn, key::Down, key::Down, key::Down,
                                     key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down,
                                     key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::PgDn,
                                     key::PgDn, key::PgUp});
    EXPECT_EQ(rowsValue(s[1]), "78-100");
    EXPECT_EQ(messageText(s[1]), "*** End of Report ***");
    EXPECT_EQ(shownLine(s[1], 24), "Line 100");
    EXPECT_EQ(rowsValue(s[2]), "1-23");
    EXPECT_EQ(messageText(s[2]), "*** Start of Report ***");
    // Pages move by 23 lines: 1 + 23 = 24.
    EXPECT_EQ(rowsValue(s[3]), "24-46");
    // s[4] to s[19] are sixteen Downs: 24 + 16 = 40.
    EXPECT_EQ(rowsValue(s[19]), "40-62");
    EXPECT_EQ(rowsValue(s[20]), "63-85");
    EXPECT_EQ(shownLine(s[20], 2), "Line 63");
    EXPECT_EQ(messageText(s[20]), "");
    EXPECT_EQ(rowsValue(s[21]), "78-100");
    EXPECT_EQ(messageText(s[21]), "*** End of Report ***");
    // 78 - 23 = 55.
    EXPECT_EQ(rowsValue(s[22]), "55-77");
    EXPECT_EQ(shownLine(s[22], 2), "Line 55");
    EXPECT_EQ(shownLine(s[22], 24), "Line 77");
  }
}

TEST_F(ViewerTest, RunsOfBlankLinesShowAsTwo) {
  // A, then four blank lines (one of them three spaces), B, two blank lines, C: the four show as
  // two, giving seven lines.
  writeFile("r.txt", "A\r\n\r\n   \r\n\r\n\r\nB\r\n\r\n\r\nC");
  const auto& s = view("r.txt", {});
  EXPECT_EQ(rowsValue(s[0]), "1-7");
  const char* expected[] = {"A", "", "", "B", "", "", "C"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shownLine(s[0], 2 + i), expected[i]) << i;
}

TEST_F(ViewerTest, SidewaysShiftStopsAtTheEdges) {
  std::string longLine;
  // The letter changes every 10 columns (1-10 'A', 11-20 'B'), so a substring shows where the
  // shift landed.
  for (int i = 0; i < 300; ++i) longLine += static_cast<char>('A' + i / 10 % 26);
  writeFile("r.txt", longLine + "\r\nshort\r\n");
  std::initializer_list<int> keys = {key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
                                     key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
                                     key::Right, key::Right, key::Right, key::Right, key::Right, key::Right,
                                     key::Right, key::Left, key::Home, key::Left};
  const auto& s = view("r.txt", keys);
  // Each Right shifts the view by 10 columns.
  EXPECT_EQ(columnsValue(s[1]), "11-90");
  EXPECT_EQ(shownLine(s[1], 2), longLine.substr(10, 80));
  // 18 Rights give 1 + 180 = 181; 181-260 is the first window to reach past column 255, so the
  // shift stops there.
  EXPECT_EQ(columnsValue(s[18]), "181-260");
  // Only the first 255 characters are kept.
  EXPECT_EQ(shownLine(s[18], 2), longLine.substr(180, 75));
  EXPECT_EQ(columnsValue(s[19]), "181-260");  // no further
  EXPECT_EQ(columnsValue(s[20]), "171-250");
  EXPECT_EQ(columnsValue(s[21]), "1-80");
  EXPECT_EQ(shownLine(s[21], 2), longLine.substr(0, 80));
  EXPECT_EQ(columnsValue(s[22]), "1-80");  // Left at the left edge
}

TEST_F(ViewerTest, EndShowsTheRightSideOfTheScreensLongestLine) {
  struct Case {
    std::size_t longest;
    const char* columns;
  };
  // Each line carries three trailing blanks. 89 giving 11-90 but 90 giving 21-100 fits a length
  // taken without those blanks, rounded down to ten, less 70, kept between 0 and 180: 132 gives
  // 130 - 70 = 60, shown as 61-140.
  const Case cases[] = {{132, "61-140"}, {80, "11-90"}, {0, "1-80"}, {300, "181-260"}, {89, "11-90"}, {90, "21-100"}};
  for (const Case& c : cases) {
    writeFile("r.txt", "x\r\n" + std::string(c.longest, 'y') + "   \r\n");
    // For the 0 case the file is written again as empty, so there are no lines at all.
    if (c.longest == 0) writeFile("r.txt", "");
    const auto& s = view("r.txt", {key::End});
    EXPECT_EQ(columnsValue(s[1]), c.columns) << c.longest;
  }
}

TEST_F(ViewerTest, LinesBelowTheScreenDoNotCountForEnd) {
  writeFile("r.txt", numberedLines(23) + std::string(200, 'z') + "\r\n");
  const auto& s = view("r.txt", {key::End, key::Down, key::End});
  EXPECT_EQ(columnsValue(s[1]), "1-80");
  EXPECT_EQ(columnsValue(s[3]), "131-210");
}

TEST_F(ViewerTest, SearchFindsForwardIgnoringCase) {
  // Lines 41 and 43 match, then line 144 near the end of 154 lines.
  std::string text = numberedLines(40) + "the def here\r\nnothing\r\nAnother Def\r\n";
  for (int i = 0; i < 100; ++i) text += "filler\r\n";
  text += "last DEF\r\n";
  for (int i = 0; i < 10; ++i) text += "tail\r\n";
  writeFile("r.txt", text);
  // s[1] comes after Ctrl-S, s[2] to s[4] after the letters, s[5] after Enter, and s[6] to s[8]
  // after each Ctrl-N.
  const auto& s = view("r.txt", {kCtrlS, 'd', 'e', 'f', key::Enter, kCtrlN, kCtrlN, kCtrlN});
  // The prompt on row 1 while typing; letters become capitals.
  EXPECT_EQ(textAt(s[1], 1, 2, 11), "Search for:");
  EXPECT_EQ(textAt(s[4], 1, 13, 4), "DEF ");
  // Not yet at the end of the file: the line found becomes the top line.
  EXPECT_EQ(rowsValue(s[5]), "41-63");
  EXPECT_EQ(messageText(s[5]), "*** Found ***");
  EXPECT_EQ(shownLine(s[5], 2), "the def here");
  // The top line itself is not searched again.
  EXPECT_EQ(rowsValue(s[6]), "43-65");
  EXPECT_EQ(shownLine(s[6], 2), "Another Def");
  // A find in the last 22 lines of the whole file: the last page shows and
  // the line stands lower down.
  EXPECT_EQ(rowsValue(s[7]), "132-154");
  EXPECT_EQ(shownLine(s[7], 14), "last DEF");
  EXPECT_EQ(messageText(s[7]), "*** Found ***");
  // Searching again starts below the new top line: the same line again.
  EXPECT_EQ(rowsValue(s[8]), "132-154");
  EXPECT_EQ(messageText(s[8]), "*** Found ***");
}

TEST_F(ViewerTest, SearchNotFoundLeavesTheScreen) {
  writeFile("r.txt", numberedLines(60));
  const auto& s = view("r.txt", {key::PgDn, kCtrlS, 'z', 'z', key::Enter, kCtrlS, key::Enter});
  // s[4] is the prompt after "zz"; s[5] is the screen after Enter.
  EXPECT_EQ(rowsValue(s[4]), "24-46");
  EXPECT_EQ(messageText(s[5]), "*** Not Found ***");
  EXPECT_EQ(rowsValue(s[5]), "24-46");
  EXPECT_EQ(rowText(s[5], 2), rowText(s[4], 2));
  EXPECT_EQ(rowText(s[5], 24), rowText(s[4], 24));
  // The text is kept: Ctrl-S offers it again.
  EXPECT_EQ(textAt(s[6], 1, 13, 3), "ZZ ");
  EXPECT_EQ(messageText(s[7]), "*** Not Found ***");
}

TEST_F(ViewerTest, TheTopLineIsNotSearched) {
  writeFile("r.txt", "match\r\nno\r\nmatch\r\n");
  const auto& s = view("r.txt", {kCtrlS, 'M', 'A', 'T', 'C', 'H', key::Enter, kCtrlN});
  EXPECT_EQ(rowsValue(s[7]), "1-3");  // line 3 is a find, but on the last page
  EXPECT_EQ(messageText(s[7]), "*** Found ***");
  EXPECT_EQ(messageText(s[8]), "*** Found ***");
}

TEST_F(ViewerTest, BlanksInsideTheSearchTextCount) {
  writeFile("r.txt", "top\r\nab  cd\r\n" + numberedLines(47) + "ab cd\r\n" + numberedLines(50));
  // s[9] comes after the ninth key, the Enter.
  const auto& s = view("r.txt", {kCtrlS, ' ', ' ', 'a', 'b', ' ', 'c', 'd', key::Enter});
  // Leading blanks are removed; "AB CD" is not in line 2.
  EXPECT_EQ(rowsValue(s[9]), "50-72");
  EXPECT_EQ(shownLine(s[9], 2), "ab cd");
}

TEST_F(ViewerTest, EscOrF2InThePromptClearsTheSearchText) {
  writeFile("r.txt", numberedLines(3));
  for (int leave : {key::Esc, key::F2}) {
    // s[3] comes after the first search, s[4] is the prompt again, s[5] after leaving it, s[6]
    // after Ctrl-N, s[7] after the Esc that leaves that prompt, and s[8] after Down on the
    // three-line file.
    const auto& s = view("r.txt", {kCtrlS, '2', key::Enter, kCtrlS, leave, kCtrlN, key::Esc, key::Down});
    EXPECT_EQ(messageText(s[3]), "*** Found ***") << leave;
    EXPECT_EQ(textAt(s[4], 1, 2, 13), "Search for:2 ") << leave;  // offered again
    EXPECT_EQ(messageText(s[5]), "") << leave;  // no search after leaving backwards
    // Ctrl-N with a blank search text opens the prompt, empty.
    EXPECT_EQ(textAt(s[6], 1, 2, 13), "Search for:  ") << leave;
    // Still in the viewer afterwards.
    EXPECT_EQ(messageText(s[8]), "*** End of Report ***") << leave;
  }
}

TEST_F(ViewerTest, TheSearchTextCarriesOverToTheNextReport) {
  writeFile("a.txt", numberedLines(3));
  view("a.txt", {kCtrlS, 'L', 'I', 'N', 'E', ' ', '3', key::Enter});
  writeFile("b.txt", "nothing\r\n" + numberedLines(50));
  const auto& s = view("b.txt", {kCtrlN});
  EXPECT_EQ(rowsValue(s[1]), "4-26");
  EXPECT_EQ(shownLine(s[1], 2), "Line 3");
  EXPECT_EQ(messageText(s[1]), "*** Found ***");
}

TEST_F(ViewerTest, F1ShowsTheKeyHelpAndTheNextKeyOnlyClosesIt) {
  writeFile("r.txt", numberedLines(40));
  const auto& s = view("r.txt", {key::F1, key::Down});
  // The screens are: before, with the help window, and after Down.
  ASSERT_EQ(s.size(), 3u);
  const Grid& h = s[1];
  // Window (r, c) is screen (r + 2, c + 16).
  EXPECT_EQ(textAt(h, 3, 17, 48), cp437("╔════════════════════ Help ════════════════════╗"));
  // The title text and the frame carry different attributes.
  EXPECT_EQ(h.at(3, 38).attr, 0x3F);
  EXPECT_EQ(h.at(3, 17).attr, 0x30);
  EXPECT_EQ(textAt(h, 5, 17, 48), cp437("║   Up    (") + "\x18" + cp437(") │ Move up one Line               ║"));
  EXPECT_EQ(h.at(5, 28).attr, 0x3F);
  EXPECT_EQ(h.at(5, 27).attr, 0x30);
  EXPECT_EQ(textAt(h, 13, 17, 48), cp437("║  ^PgUp      │ Move to top of report          ║"));
  EXPECT_EQ(h.at(13, 20).attr, 0x30);
  EXPECT_EQ(h.at(13, 21).attr, 0x3F);
  EXPECT_EQ(textAt(h, 17, 17, 48), cp437("║   N         │ Next occurance (Search again)  ║"));
  EXPECT_EQ(textAt(h, 21, 17, 48), cp437("║         ^ means press with [Ctrl] key        ║"));
  EXPECT_EQ(h.at(21, 47).attr, 0x3F);
  EXPECT_EQ(textAt(h, 22, 17, 48), cp437("╚══════════════════════════════════════════════╝"));
  // The shadow changes only the attribute.
  EXPECT_EQ(h.at(4, 65).attr, 0x07);
  EXPECT_EQ(h.at(4, 65).ch, s[0].at(4, 65).ch);
  EXPECT_EQ(h.at(23, 19).attr, 0x07);
  // Cells just beside the shadow keep the text area's attribute.
  EXPECT_EQ(h.at(3, 65).attr, 0x17);
  EXPECT_EQ(h.at(23, 17).attr, 0x17);
  // Down closed the window and did nothing else.
  EXPECT_EQ(s[2], s[0]);
}

TEST_F(ViewerTest, PlainLettersDoNothing) {
  writeFile("r.txt", numberedLines(40));
  // Without Ctrl, 'S' and 'N' change nothing; only Down moves.
  const auto& s = view("r.txt", {'S', 'N', key::Down, 'x'});
  EXPECT_EQ(s[1], s[0]);
  EXPECT_EQ(s[2], s[0]);
  EXPECT_EQ(messageText(s[3]), "");
  EXPECT_EQ(rowsValue(s[3]), "2-24");
  EXPECT_EQ(s[4], s[3]);
}

TEST_F(ViewerTest, AHugeReportShowsItsFirstPageFromItsFirstLines) {
  writeFile("big.txt", numberedLines(10000));
  const auto& s = view("big.txt", {key::CtrlPgDn, key::Up});
  EXPECT_EQ(rowsValue(s[0]), "1-23");
  EXPECT_EQ(shownLine(s[0], 24), "Line 23");
  // The first page and three pages read ahead: 92 line starts of 4 bytes.
  ASSERT_EQ(backend.tempsAtKeyWait[0].size(), 1u);
  // 23 + 3 * 23 = 92 line starts, at 4 bytes each, make 368 bytes.
  EXPECT_EQ(backend.tempsAtKeyWait[0][0].size, 92u * 4);
  EXPECT_EQ(rowsValue(s[1]), "9978-10000");
  EXPECT_EQ(shownLine(s[1], 2), "Line 9978");
  EXPECT_EQ(shownLine(s[1], 24), "Line 10000");
  // After Ctrl-PgDn every one of the 10000 line starts is stored.
  EXPECT_EQ(backend.tempsAtKeyWait[1][0].size, 10000u * 4);
  // Back up: the line is read again at its stored place.
  EXPECT_EQ(shownLine(s[2], 2), "Line 9977");
  EXPECT_EQ(shownLine(s[2], 24), "Line 9999");
}

TEST_F(ViewerTest, AMissingFileReturnsAtOnce) {
  // The Esc is queued only to show that no key is read.
  backend.pushKey(key::Esc);
  const Grid before = screen().grid();
  VIEW_("NOSUCH.TXT");
  EXPECT_EQ(backend.pendingKeys(), 1u);  // no key was read
  EXPECT_EQ(screen().grid(), before);
  EXPECT_TRUE(viewerTempFiles().empty());
}

TEST_F(ViewerTest, VeryLongLinesAndNoFinalLineFeed) {
  std::string text = "head\r\n" + std::string(1'000'000, 'q') + "\r\nlast without end";
  writeFile("r.txt", text);
  const auto& s = view("r.txt", {key::Down});
  EXPECT_EQ(rowsValue(s[0]), "1-3");
  EXPECT_EQ(shownLine(s[0], 3), std::string(80, 'q'));
  EXPECT_EQ(shownLine(s[0], 4), "last without end");
  EXPECT_EQ(messageText(s[1]), "*** End of Report ***");
}

TEST_F(ViewerTest, TheEndOfFileMarkEndsTheReport) {
  writeFile("r.txt", "one\r\ntwo\x1a" "hidden\r\nmore\r\n");
  const auto& s = view("r.txt", {key::CtrlPgDn});
  EXPECT_EQ(rowsValue(s[1]), "1-2");
  // "two" ends at the mark; "hidden" and "more" never appear.
  EXPECT_EQ(shownLine(s[1], 3), "two");
  EXPECT_EQ(shownLine(s[1], 4), "");
}

TEST_F(ViewerTest, TheIndexIsRemovedOnEveryWayOut) {
  writeFile("r.txt", numberedLines(50));
  // F2 and the keypad star are the aliases set in SetUp.
  for (int leave : {key::Esc, key::F2, key::KeypadStar}) {
    backend.atKeyWait.clear();
    backend.tempsAtKeyWait.clear();
    const Grid before = screen().grid();
    backend.pushKeys({key::PgDn, leave});
    VIEW_("r.txt");
    EXPECT_EQ(backend.pendingKeys(), 0u) << leave;
    ASSERT_EQ(backend.tempsAtKeyWait.size(), 2u) << leave;
    // At the second wait, after PgDn, the index exists as one file.
    EXPECT_EQ(backend.tempsAtKeyWait[1].size(), 1u) << leave;
    EXPECT_TRUE(viewerTempFiles().empty()) << leave;
    EXPECT_EQ(screen().grid(), before) << leave;  // the window is closed
  }
}

TEST_F(ViewerTest, AnUnreadableFileEndsTheProgramThroughTheErrorCheck) {
  // A directory opens for reading but gives an error when read.
  std::filesystem::create_directory("REPORT.DIR");
  // The error check ends the process, so it runs in a child and the parent checks the exit code
  // and the log.
  const ChildOutcome out = runInChild([&](int) {
    backend.pushKey(key::Enter);  // for the error box
    VIEW_("REPORT.DIR");
  });
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitCode, 1);
  // The log must hold the quoted VIEW_ location; on failure the whole log is printed.
  EXPECT_NE(readFile("ERROR.LOG").find("\"VIEW_/607\""), std::string::npos) << readFile("ERROR.LOG");
  // No index is left behind on this path either.
  EXPECT_TRUE(viewerTempFiles().empty());
}

}  // namespace
}  // namespace dw::test
