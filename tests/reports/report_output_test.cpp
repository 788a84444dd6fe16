// What the run does when its output cannot be written whole, where a
// cancelled run's banner goes, and the files the run makes for itself.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/showcancel.h"
#include "platform/keys.h"
#include "reports/device/getdevice.h"
#include "platform/output_file.h"
#include "platform/unique_file.h"
#include "reports/procedures.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> filesStarting(const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

std::string rowText(const Grid& g, int row) {
  std::string line;
  for (int c = 1; c <= 80; ++c) line += static_cast<char>(g.at(row, c).ch);
  return line;
}

class ReportOutputTest : public ReportTest {
 protected:
  void TearDown() override {
    OutputFile::setWriteCall(nullptr);
    setUniqueNumberSource({});
    ReportTest::TearDown();
  }
  void runDate() {
    screen().setKeycode(key::Enter);
    report::RPT_DATE();
  }
  // Whether some wait for a key had `text` on row `row` (0: any row).
  bool shownAtAWait(int row, const std::string& text) const {
    for (const Grid& g : backend.atKeyWait)
      for (int r = row ? row : 1; r <= (row ? row : 25); ++r)
        if (rowText(g, r).find(text) != std::string::npos) return true;
    return false;
  }
  void addSome(int n) {
    for (int i = 1; i <= n; ++i) addTrack(day(0), i, 1, 1, "X", "a problem of the day");
  }
};

TEST_F(ReportOutputTest, AFailedWriteIsToldAtTheEndWithTheFileAndWhy) {
  addSome(30);
  // Room for the first page only: the run still completes, then says so;
  // the file keeps what it held before.
  writeFile("OUT.TXT", "the older report");
  OutputFile::setWriteCall(writeUntilFull);
  fillDiskAfter(3000);
  chooseDisk("OUT.TXT");
  backend.later({' '});
  runDate();
  EXPECT_EQ(readFile("OUT.TXT"), "the older report");
  EXPECT_EQ(filesStarting(".OUT.TXT").size(), 0u);
  ASSERT_FALSE(backend.atKeyWait.empty());
  const std::string line = rowText(backend.atKeyWait.back(), 25);
  EXPECT_NE(line.find("Report to OUT.TXT incomplete: DISK FULL."), std::string::npos) << line;
  EXPECT_EQ(backend.atKeyWait.back().at(25, 1).attr, 0x70);
  ASSERT_FALSE(backend.beepsHeard.empty());
  EXPECT_EQ(backend.beepsHeard.back(), (Beep{150, 16}));
  EXPECT_EQ(REPORT_STATUS, 0);

  // The same for a report added to a file: what was there stays, alone.
  writeFile("LOG.TXT", "older reports");
  fillDiskAfter(3000);
  backend.atKeyWait.clear();
  chooseDisk("+LOG.TXT");
  backend.later({' '});
  runDate();
  EXPECT_EQ(readFile("LOG.TXT"), "older reports");
  EXPECT_TRUE(shownAtAWait(25, "Report to LOG.TXT incomplete: DISK FULL.")) << rowText(backend.atKeyWait.back(), 25);

  // Room enough: nothing is said.
  fillDiskAfter(1 << 24);
  backend.atKeyWait.clear();
  chooseDisk("OUT.TXT");
  runDate();
  EXPECT_FALSE(shownAtAWait(25, "incomplete"));
  const std::string whole = readFile("OUT.TXT");
  EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 2 * 59);
  EXPECT_NE(whole.find("PAGE   2"), std::string::npos);
}

TEST_F(ReportOutputTest, AFullDeviceIsToldToo) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  addSome(1);
  chooseDisk("/dev/full");
  backend.later({' '});
  runDate();
  EXPECT_TRUE(shownAtAWait(25, "Report to /dev/full incomplete: DISK FULL.")) << rowText(backend.atKeyWait.back(), 25);
}

TEST_F(ReportOutputTest, AScreenReportShowsWhatWasWrittenAndSaysItIsIncomplete) {
  addSome(30);
  OutputFile::setWriteCall(writeUntilFull);
  fillDiskAfter(200);  // the first assignment's lines, not the rest
  chooseScreen();
  backend.later({' ', key::Esc});  // the message, then out of the viewer
  runDate();
  EXPECT_TRUE(shownAtAWait(25, "incomplete: DISK FULL.")) << rowText(backend.atKeyWait.front(), 25);
  EXPECT_TRUE(shownAtAWait(0, "Assignments in Order of Assigned Date"));
  EXPECT_TRUE(filesStarting("$T").empty());
}

TEST_F(ReportOutputTest, ACancelledAppendPutsTheBannerAtTheEndOfTheNamedFile) {
  for (int i = 1; i <= 3; ++i) addTrack(day(0), i, 1, 1, "X", "ZZZ");
  writeFile("OLD.TXT", "old contents");
  chooseDisk("+OLD.TXT");
  backend.pushKeys({'x', key::F2});
  runDate();
  const std::string out = readFile("OLD.TXT");
  const std::string banner =
      "**********************\r\n*  REPORT CANCELLED  *\r\n**********************\r\n\f\r\n";
  EXPECT_EQ(out.substr(0, 13), "old contents\r");
  ASSERT_GE(out.size(), banner.size());
  EXPECT_EQ(out.substr(out.size() - banner.size()), banner);
  EXPECT_FALSE(fs::exists("+OLD.TXT"));
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "+OLD.TXT");
}

TEST_F(ReportOutputTest, TheTemporaryFileIsNeverOneThatExistsOrALink) {
  addTrack(day(0), 1, 1, 1, "X", "shown on the screen");
  // Planted under the first name drawn: a link to a file outside, and under
  // the second an ordinary file someone else owns.
  fs::create_directory("outside");
  writeFile("outside/VICTIM", "precious");
  fs::create_symlink("outside/VICTIM", "$T111111.TMP");
  writeFile("$T222222.TMP", "someone else's");
  std::vector<int> numbers = {111111, 222222, 333333};
  std::size_t next = 0;
  setUniqueNumberSource([&] { return numbers[std::min(next++, numbers.size() - 1)]; });
  chooseScreen();
  backend.later({key::Esc});
  runDate();
  EXPECT_EQ(readFile("outside/VICTIM"), "precious");
  EXPECT_EQ(readFile("$T222222.TMP"), "someone else's");
  EXPECT_TRUE(fs::is_symlink("$T111111.TMP"));
  EXPECT_FALSE(fs::exists("$T333333.TMP"));  // used, then deleted
  EXPECT_EQ(REPORT_DEVICE.trimmed(), "$T333333.TMP");
  EXPECT_TRUE(shownAtAWait(0, "shown on the screen"));
}

TEST_F(ReportOutputTest, WhenEveryNameIsTakenTheRunSaysSoInsteadOfSpinning) {
  addTrack(day(0), 1, 1, 1, "X", "P");
  writeFile("$T444444.TMP", "taken");
  writeFile("$P444444.PRN", "taken");
  setUniqueNumberSource([] { return 444444; });
  // The screen: no temporary file, nothing is printed anywhere.
  chooseScreen();
  backend.later({' '});
  runDate();
  EXPECT_TRUE(shownAtAWait(25, "No temporary file for the screen report: NO FREE $T NAME."))
      << rowText(backend.atKeyWait.back(), 25);
  EXPECT_EQ(readFile("$T444444.TMP"), "taken");

  // The printer: no spool to collect the output in.
  backend.pushKeys({key::Home, key::Enter, key::Enter, key::Enter});
  backend.later({' '});
  runDate();
  EXPECT_TRUE(shownAtAWait(25, "incomplete: NO PRINTER SPOOL FILE.")) << rowText(backend.atKeyWait.back(), 25);
  EXPECT_EQ(readFile("$P444444.PRN"), "taken");
  EXPECT_EQ(filesStarting("$").size(), 2u);
}

}  // namespace
}  // namespace dw::test
