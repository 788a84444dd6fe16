// Reports from the command line: the same bytes as the menu's report to a
// disk file, nothing on the screen, and a clear message with a non-zero exit
// for everything that keeps the report from being written whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/keys.h"
#include "platform/output_file.h"
#include "records/data_file.h"
#include "reports/cli/command_line_report.h"
#include "reports/procedures.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;

// Runs `body` with the descriptor `fd` sent to the file `path`.
void redirected(int fd, const std::string& path, const std::function<void()>& body) {
  std::fflush(nullptr);
  const int saved = ::dup(fd);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(file, fd);
  ::close(file);
  body();
  std::fflush(nullptr);
  ::dup2(saved, fd);
  ::close(saved);
}

class CommandLineReportTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    addTrack(day(-30), 1, 1, 1, "OLD", "not in the 14-day reports", "", 90, day(-29));
    addTrack(day(-3), 2, 2, 12, "SMITH", "Screen flickers", "after lunch", 45, day(-1));
    addTrack(day(-3), 3, 1, 7, "JONES", "Printer jams", "", 30, 0);
    addTrack(day(0), 4, 3, 5, "BROWN", "No dial tone", "second line", 15, day(0));
    addClient("ANN", "SMITH", "BUILDING A", "A-12", "555-0101");
    addClient("BOB", "JONES", "ANNEX", "B-1", "555-0102");
    addTrcode("1", "Hardware");
    addTrcode("12", "Software");
  }
  void TearDown() override {
    OutputFile::setWriteCall(nullptr);
    ReportTest::TearDown();
  }
  std::string fromTheMenu(void (*report)(), const std::string& file) {
    chooseDisk(file);
    screen().setKeycode(key::Enter);
    report();
    return readFile(file);
  }
  // The command line's run, as a separate program would make it: the files
  // closed around it. Its messages are kept in `said`.
  int fromTheCommandLine(std::string_view name, std::string_view output) {
    closeDataFiles();
    int code = -1;
    redirected(2, "STDERR.TXT", [&] { code = runCommandLineReport(name, output); });
    said = readFile("STDERR.TXT");
    fs::remove("STDERR.TXT");
    for (DataFile* f : {&TRACK_FILE, &CLIENTS_FILE, &TRCODE_FILE}) f->open();
    return code;
  }
  std::string said;
};

TEST_F(CommandLineReportTest, EachReportWritesTheBytesOfTheMenusDiskReportAndNothingOnTheScreen) {
  struct Case {
    const char* name;
    void (*report)();
  } cases[] = {
      {"clients", report::CLIENTS}, {"date", report::RPT_DATE},   {"problems", report::RPT_PROB},
      {"trcodes", report::RPT_TRCODE}, {"time", report::TIME_TAKEN},
  };
  for (const Case& c : cases) {
    const std::string menu = fromTheMenu(c.report, "MENU.TXT");
    backend.recordFrames(true);
    const std::size_t framesBefore = backend.frames().size();
    EXPECT_EQ(fromTheCommandLine(c.name, "CLI.TXT"), 0) << c.name << ": " << said;
    EXPECT_EQ(backend.frames().size(), framesBefore) << c.name;
    backend.recordFrames(false);
    EXPECT_EQ(said, "") << c.name;
    EXPECT_GT(menu.size(), 100u) << c.name;
    EXPECT_EQ(readFile("CLI.TXT"), menu) << c.name;
  }
}

TEST_F(CommandLineReportTest, StandardOutputAndTheAppendMarker) {
  const std::string menu = fromTheMenu(report::RPT_DATE, "MENU.TXT");
  int code = -1;
  redirected(1, "STDOUT.TXT", [&] { code = fromTheCommandLine("date", "-"); });
  EXPECT_EQ(code, 0) << said;
  EXPECT_EQ(readFile("STDOUT.TXT"), menu);

  writeFile("OLD.TXT", "old contents");
  EXPECT_EQ(fromTheCommandLine("date", "+OLD.TXT"), 0) << said;
  EXPECT_EQ(readFile("OLD.TXT"), "old contents" + menu);
  // A name longer than the menu's 30 characters is used whole.
  fs::create_directories("a/rather/long/folder/name/for/reports");
  const std::string longName = "a/rather/long/folder/name/for/reports/daily.txt";
  EXPECT_EQ(fromTheCommandLine("date", longName), 0) << said;
  EXPECT_EQ(readFile(longName), menu);
}

TEST_F(CommandLineReportTest, WhatKeepsAReportFromBeingWrittenIsSaidAndEndsNonZero) {
  fs::create_directory("ADIR");
  struct Case {
    const char* report;
    const char* output;
    int code;
    const char* message;
  } cases[] = {
      {"weekly", "OUT.TXT", 2, "unknown report \"weekly\""},
      {"date", "", 2, "no output file"},
      {"date", "TRACK.DAT-wal", 1, "cannot write the report to TRACK.DAT-wal: it is a data file"},
      {"clients", "./CLIENTS.DAT", 1, "cannot write the report to ./CLIENTS.DAT: it is a data file"},
      {"date", "+TRACK.DAT-shm", 1, "cannot write the report to TRACK.DAT-shm: it is a data file"},
      {"date", "no/such/dir/OUT.TXT", 1, "cannot write the report to no/such/dir/OUT.TXT: PATH NOT FOUND"},
      {"date", "ADIR", 1, "cannot write the report to ADIR: it is not a file"},
      {"date", "LPT1", 1, "cannot write the report to LPT1: it is a printer name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fromTheCommandLine(c.report, c.output), c.code) << c.output;
    EXPECT_NE(said.find(std::string("deskprnt: ") + c.message), std::string::npos) << said;
  }
  EXPECT_FALSE(fs::exists("OUT.TXT"));
  EXPECT_EQ(TRACK_FILE.count(), 4);

  // A write that fails: said, non-zero, never passed off as a report; the
  // file keeps what it held, whether the report was to replace it or to be
  // added to it, and one that did not exist is not made.
  OutputFile::setWriteCall(writeUntilFull);
  writeFile("FULL.TXT", "yesterday's report");
  writeFile("LOG.TXT", "older reports");
  struct Failing {
    const char* output;
    const char* file;
    const char* before;  // nullptr: no such file
  } failing[] = {{"FULL.TXT", "FULL.TXT", "yesterday's report"},
                 {"+LOG.TXT", "LOG.TXT", "older reports"},
                 {"NEW.TXT", "NEW.TXT", nullptr}};
  for (const Failing& f : failing) {
    fillDiskAfter(500);
    EXPECT_EQ(fromTheCommandLine("time", f.output), 1) << f.output;
    EXPECT_NE(said.find(std::string("deskprnt: ") + f.file + ": DISK FULL; the report was not written; " + f.file +
                        " is left as it was"),
              std::string::npos)
        << said;
    if (f.before) {
      EXPECT_EQ(readFile(f.file), f.before);
    } else {
      EXPECT_FALSE(fs::exists(f.file));
    }
  }
  for (const auto& e : fs::directory_iterator("."))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  OutputFile::setWriteCall(nullptr);
}

TEST_F(CommandLineReportTest, AMissingOrDamagedDataFileIsReportedAndLeftAlone) {
  closeDataFiles();
  for (const char* f : {"TRACK.DAT-wal", "TRACK.DAT-shm"}) fs::remove(f);
  const std::string damaged(4096, 'x');
  writeFile("TRACK.DAT", damaged);
  EXPECT_EQ(fromTheCommandLine("date", "OUT.TXT"), 1);
  EXPECT_NE(said.find("deskprnt: TRACK.DAT: INVALID DATA FILE"), std::string::npos) << said;
  EXPECT_TRUE(readFile("TRACK.DAT") == damaged);
  EXPECT_FALSE(fs::exists("OUT.TXT"));

  closeDataFiles();
  fs::remove("CLIENTS.DAT");
  EXPECT_EQ(fromTheCommandLine("clients", "OUT.TXT"), 1);
  EXPECT_NE(said.find("deskprnt: CLIENTS.DAT: FILE NOT FOUND"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists("CLIENTS.DAT"));  // not created behind the user's back
  EXPECT_FALSE(fs::exists("OUT.TXT"));
}

}  // namespace
}  // namespace dw::test
