// The assignments-by-date report and, through it, the run every report shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

#include "common/showcancel.h"
#include "reports/device/getdevice.h"
#include "platform/keys.h"
#include "reports/procedures.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;

// Runs the by-date report as the menu does; each test then reads the output file and the
// REPORT_STATUS and REPORT_DEVICE it leaves.
class RptDateTest : public ReportTest {
 protected:
  void runReport() {
    screen().setKeycode(key::Enter);  // the menu's key
    report::RPT_DATE();
  }
  // Files in the current directory whose names start with `prefix`.
  static std::vector<std::string> filesStarting(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
      if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
    return names;
  }
  static int count(const std::string& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }
};

// The records hit each edge: the boundary day, two records on one day ordered by DOC, values too
// wide for their slots, and a date after today.
TEST_F(RptDateTest, SelectionOrderAndFormatsMatchTheGoldenFile) {
  addTrack(day(-14), 1, 1, 1, "OLDEST", "fourteen days ago: not printed");
  addTrack(day(-13), 2, 3, 12, "SMITH", "thirteen days ago", "");
  addTrack(day(0), 9, 100, 1000, "JONES", "priority and code too wide for their slots", "second line");
  addTrack(day(0), 5, 2, 7, "BROWN", "same day, lower DOC first: a problem text that is cut after 45",
           "and its second line");
  addTrack(day(0), 10000, 1, 5, "GREEN", "DOC number too wide");
  addTrack(day(2), 3, 1, 999, "WHITE", "dated after today");
  chooseDisk("date.txt");
  runReport();
  EXPECT_EQ(REPORT_STATUS, 0);
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "date.txt");  // the append marker is gone
  expectGolden(readFile("date.txt"), "rpt_date.txt");
}

TEST_F(RptDateTest, EmptyFileGivesOnePageAndTwentySevenGiveTwo) {
  struct Case {
    int records;
    int pages;
  } cases[] = {{0, 1}, {26, 1}, {27, 2}};
  int added = 0;
  for (const auto& c : cases) {
    // added carries over between cases, so the file grows to 0, then 26, then 27 records; -added %
    // 5 is 0 to -4 in C++ (7 gives -2), which keeps every record within the selected days.
    for (; added < c.records; ++added) addTrack(day(-added % 5), added + 1, 1, 1, "X", "P");
    chooseDisk("pages.txt");
    runReport();
    const std::string out = readFile("pages.txt");
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], '\r');  // the output was started afresh
    // Every page is 59 lines, so 26 records still fit on one page and the 27th starts a second.
    EXPECT_EQ(count(out, '\n'), 59 * c.pages) << c.records;
    EXPECT_EQ(count(out, '\f'), c.pages) << c.records;
    EXPECT_NE(out.find("PAGE " + std::string("  ") + std::to_string(c.pages) + "\r\n\r\f\r"), std::string::npos);
  }
}

TEST_F(RptDateTest, AppendMarkerAddsToTheEndAndAPlainNameReplaces) {
  addTrack(day(0), 1, 1, 1, "X", "P");
  // Both files start with the same text, so the appended file must equal it plus exactly the bytes
  // the replaced file got.
  writeFile("OLD.TXT", "old contents");
  writeFile("NEW.TXT", "old contents");
  chooseDisk("+OLD.TXT");
  runReport();
  chooseDisk("NEW.TXT");
  runReport();
  const std::string appended = readFile("OLD.TXT");
  const std::string replaced = readFile("NEW.TXT");
  EXPECT_EQ(appended, "old contents" + replaced);
  // The replaced file starts at the report's own first CR and header, with no old bytes before it.
  EXPECT_EQ(replaced.substr(0, 9), "\r 6/15/25");
}

TEST_F(RptDateTest, AKeyPausesTheRunAndCtrlEscThenAbortsWithTheBanner) {
  for (int i = 1; i <= 3; ++i) addTrack(day(0), i, 1, 1, "X", "ZZZ");
  chooseDisk("abort.txt");
  // 'x' pauses the run; F2 then answers the prompt and must act as Ctrl-Esc, because the banner is
  // expected.
  backend.pushKeys({'x', key::F2});  // waiting when the first record has been read
  runReport();
  const std::string out = readFile("abort.txt");
  const std::string banner =
      "**********************\r\n*  REPORT CANCELLED  *\r\n**********************\r\n\f\r\n";
  ASSERT_GE(out.size(), banner.size());
  EXPECT_EQ(out.substr(out.size() - banner.size()), banner);
  const std::string report = out.substr(0, out.size() - banner.size());
  // Even when aborted, the page is completed to 59 lines with its footer before the banner is
  // written.
  EXPECT_EQ(count(report, '\n'), 59);  // the last page is complete
  EXPECT_EQ(report.substr(report.size() - 13), "PAGE   1\r\n\r\f\r");
  EXPECT_EQ(report.find("ZZZ"), std::string::npos);  // aborted while fetching the first
  EXPECT_EQ(REPORT_STATUS, 0);

  // The pause prompt stood on the status line while the run waited.
  const Grid& paused = backend.atKeyWait.back();
  // Row 25 is the status line; the 48-character prompt is centred with 16 blanks on each side, 80
  // in all.
  std::string line;
  for (int c = 1; c <= 80; ++c) line += static_cast<char>(paused.at(25, c).ch);
  EXPECT_EQ(line, std::string(16, ' ') + "[Ctrl-Esc] to abort.  Any other key to continue." + std::string(16, ' '));
  EXPECT_EQ(paused.at(25, 1).attr, 0x70);

  // Any other key goes on: the whole report, no banner.
  chooseDisk("goes_on.txt");
  // 'x' pauses and 'y' continues, so all three records print: 3 × "ZZZ" gives 9 Z's on one page.
  backend.pushKeys({'x', 'y'});
  runReport();
  const std::string full = readFile("goes_on.txt");
  EXPECT_EQ(full.find("CANCELLED"), std::string::npos);
  EXPECT_EQ(count(full, '\n'), 59);
  EXPECT_EQ(count(full, 'Z'), 9);
}

TEST_F(RptDateTest, ScreenReportIsViewedThenDeleted) {
  addTrack(day(0), 1, 1, 1, "X", "shown in the viewer");
  chooseScreen();
  backend.later({key::Esc});  // leaves the viewer
  runReport();
  EXPECT_EQ(REPORT_STATUS, 0);
  const std::string name = REPORT_DEVICE.trimmed();
  // The temporary name is "$T", six digits with no leading zero, and ".TMP", 12 characters; once
  // viewed, it must be gone from the directory.
  ASSERT_EQ(name.size(), 12u);
  EXPECT_EQ(name.substr(0, 2), "$T");
  EXPECT_EQ(name.substr(8), ".TMP");
  EXPECT_TRUE(std::all_of(name.begin() + 2, name.begin() + 8, [](char ch) { return ch >= '0' && ch <= '9'; }));
  EXPECT_GE(name[2], '1');
  EXPECT_TRUE(filesStarting("$T").empty());
  // The viewer had the report on the screen.
  bool shown = false;
  // Searches every captured key-wait screen row by row; the row loop stops once the text has been
  // found.
  for (const Grid& g : backend.atKeyWait)
    for (int r = 1; r <= 25 && !shown; ++r) {
      std::string row;
      for (int c = 1; c <= 80; ++c) row += static_cast<char>(g.at(r, c).ch);
      shown = row.find("shown in the viewer") != std::string::npos;
    }
  EXPECT_TRUE(shown);
}

TEST_F(RptDateTest, PrinterOutputIsHandedToThePrintSystemOrKept) {
  addTrack(day(0), 1, 1, 1, "X", "to the printer");
  // getenv may return null; the value is saved so PATH can be put back after the print tests.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // No print system: the spool stays and the user is told where.
  ::setenv("PATH", fs::current_path().c_str(), 1);
  // Home selects the first destination choice, Printer, and the Enters go through the dialog.
  backend.pushKeys({key::Home, key::Enter, key::Enter, key::Enter});
  backend.later({' '});  // after reading the message
  runReport();
  auto kept = filesStarting("$P");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(readFile(kept[0]).find("to the printer"), std::string::npos);
  std::string line;
  for (int c = 1; c <= 80; ++c) line += static_cast<char>(backend.atKeyWait.back().at(25, c).ch);
  EXPECT_NE(line.find("report kept in " + kept[0]), std::string::npos) << line;
  fs::remove(kept[0]);

  // A print system that takes the job: the spool goes to it and is removed.
  writeFile("lp", "#!/bin/sh\nfor a; do f=\"$a\"; done\n/bin/cp \"$f\" PRINTED.TXT\n");
  ::chmod("lp", 0755);
  // PATH still names the test directory, which now holds the lp script; it copies its last
  // argument, the spool, to PRINTED.TXT.
  backend.pushKeys({key::Home, key::Enter, key::Enter, key::Enter});
  runReport();
  ::setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(filesStarting("$P").empty());
  const std::string printed = readFile("PRINTED.TXT");
  // Printer output starts with the same CR as a fresh disk report and has one full 59-line page.
  EXPECT_EQ(printed[0], '\r');
  EXPECT_NE(printed.find("to the printer"), std::string::npos);
  EXPECT_EQ(count(printed, '\n'), 59);
}

}  // namespace
}  // namespace dw::test
