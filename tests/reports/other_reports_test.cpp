// The problems, time totals, client list and trouble-code reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "reports/procedures.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

class ReportsTest : public ReportTest {
 protected:
  std::string run(void (*report)(), const std::string& file) {
    chooseDisk(file);
    screen().setKeycode(key::Enter);
    report();
    return readFile(file);
  }
  static int count(const std::string& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }
  static int count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(ReportsTest, ProblemsAndSolutionsBlocks) {
  addTrack(day(-20), 1, 1, 1, "OLD", "too old");
  TRACK_FILE.clearBuffer();
  TRA.DATE = day(-3);
  TRA.DOC_NUMBER = 42;
  TRA.CLIENT_LN = "SMITH";
  TRA.PROBLEM = "Screen flickers";
  TRA.PROBLEM2 = "after lunch";
  TRA.DATE_FIX = day(-1);
  TRA.COMMENT1 = "Replaced the cable";
  TRA.COMMENT4 = "Fourth comment line";
  ASSERT_TRUE(TRACK_FILE.add());
  addTrack(day(0), 7, 1, 1, "JONES-WITH-A-LONG-NAME", "No date fixed yet");
  expectGolden(run(report::RPT_PROB, "prob.txt"), "rpt_prob.txt");
}

TEST_F(ReportsTest, ProblemsSixthBlockMovesToPageTwo) {
  for (int i = 1; i <= 6; ++i) addTrack(day(0), i, 1, 1, "C", "P");
  const std::string out = run(report::RPT_PROB, "prob6.txt");
  EXPECT_EQ(count(out, '\n'), 2 * 59);
  EXPECT_EQ(count(out, '\f'), 2);
  // Page 1: five blocks (50 lines), then 5 fill lines and the footer.
  const auto footer1 = out.find(std::string(36, ' ') + "Page   1");
  ASSERT_NE(footer1, std::string::npos);
  // The last block's CR LF CR, the footer's CR, the fill line feeds.
  EXPECT_EQ(out.substr(footer1 - 9, 9), "\r\n\r\r\n\n\n\n\n");
  EXPECT_EQ(count(out.substr(0, footer1), "|<--Solution"), 5);
}

TEST_F(ReportsTest, TimeTotalsGroupByDate) {
  addTrack(day(-1), 1, 2, 10, "SMITH", "", "", 30);
  addTrack(day(-1), 2, 1, 11, "JONES", "", "", 45);
  addTrack(day(0), 3, 3, 12, "BROWN", "", "", 20);
  addTrack(day(1), 4, 1, 13, "GREEN", "", "", 1000);  // too wide for the line, counted in full
  addTrack(day(-30), 5, 1, 14, "OLD", "", "", 500);   // not selected
  expectGolden(run(report::TIME_TAKEN, "time.txt"), "time_taken.txt");
}

TEST_F(ReportsTest, TimeTotalsOverflowAndAbort) {
  for (int i = 1; i <= 11; ++i) addTrack(day(0), i, 1, 1, "X", "", "", 999);
  const std::string out = run(report::TIME_TAKEN, "big.txt");
  EXPECT_EQ(count(out, "Sub Total:    ****"), 1);
  EXPECT_EQ(count(out, "Grand Total:    ****"), 1);


  // Aborted at once: the Sub Total of the group in progress and the Grand
  // Total are still printed, then the banner.
  chooseDisk("aborted.txt");
  backend.pushKey(key::F2);  // waiting when the first assignment has been read
  screen().setKeycode(key::Enter);
  report::TIME_TAKEN();
  const std::string aborted = readFile("aborted.txt");
  EXPECT_EQ(count(aborted, "Sub Total:       0\r\n\n\r"), 1);
  EXPECT_EQ(count(aborted, "Grand Total:       0\r\n\n\n\r"), 1);
  EXPECT_EQ(count(aborted, "*  REPORT CANCELLED  *"), 1);
  EXPECT_EQ(count(aborted, " 999"), 0);
}

TEST_F(ReportsTest, ClientListByLocationWithoutPageNumbers) {
  addClient("Mary", "ZIMMER", "BUILDING A", "A12", "555-0101");
  addClient("John", "ADAMS", "BUILDING B", "B7", "555-0202");
  addClient("Ann", "BAKER", "BUILDING A", "A3", "555-0303");
  expectGolden(run(report::CLIENTS, "clients.txt"), "rpt_clients.txt");
}

TEST_F(ReportsTest, PageBreaksOfTheListReports) {
  for (int i = 0; i < 54; ++i) addClient("F", ("L" + std::to_string(100 + i)).c_str(), "LOC", "1", "2");
  const std::string clients = run(report::CLIENTS, "c54.txt");
  EXPECT_EQ(count(clients, '\n'), 2 * 59);
  EXPECT_EQ(count(clients, '\f'), 0);
  EXPECT_EQ(count(clients, "Administrator Customer List"), 2);
  // Page 2's header follows page 1's 53rd client directly (and the footer's CR).
  const auto second = clients.find("Administrator Customer List", clients.find("Administrator Customer List") + 1);
  EXPECT_NE(clients.rfind("L152", second), std::string::npos);
  EXPECT_EQ(clients.find("L153"), clients.find("L153", second));

  for (int i = 0; i < 52; ++i) addTrcode(std::to_string(100 + i).c_str(), "D");
  const std::string codes = run(report::RPT_TRCODE, "t52.txt");
  EXPECT_EQ(count(codes, '\n'), 2 * 59);
  EXPECT_EQ(count(codes, '\f'), 2);
  const auto page2 = codes.find("PAGE   1");
  ASSERT_NE(page2, std::string::npos);
  const std::string rest = codes.substr(page2);
  // Page 1's footer, the header's last line, one code, page 2's footer.
  EXPECT_EQ(count(rest, "\r\n\r"), 4);
  EXPECT_NE(rest.find("151        D"), std::string::npos);
  EXPECT_NE(rest.find("\r\r\r" + std::string(50, '\n') + "\n\r" + std::string(36, ' ') + "PAGE   2\r\n\r\f\r"),
            std::string::npos);
}

TEST_F(ReportsTest, TroubleCodesInCodeOrder) {
  addTrcode("300", "Printer");
  addTrcode("100", "Network cable or connector");
  addTrcode("200", "A description that fills thirty characters!");
  expectGolden(run(report::RPT_TRCODE, "trcode.txt"), "rpt_trcode.txt");
}

}  // namespace
}  // namespace dw::test
