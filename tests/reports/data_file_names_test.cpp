// Report output and the data files: whatever name, spelling or link a user
// gives, a report never opens a data file or a file the engine keeps beside
// it, so a station's saved records survive a report written "over" them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/file_layouts.h"
#include "records/keys.h"
#include "reports/procedures.h"
#include "reports/writer/report_writer.h"
#include "tests/engine/track_io.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::vector<std::string> filesStarting(const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator("."))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

class DataFileNamesTest : public ReportTest {};

TEST_F(DataFileNamesTest, EveryWayToADataFileOrCompanionIsSeenAndOtherNamesAreNot) {
  addTrack(day(0), 1, 1, 1, "X", "P");  // the journal and shared-memory files exist now
  ASSERT_TRUE(fs::exists("TRACK.DAT-wal"));
  ASSERT_TRUE(fs::exists("TRACK.DAT-shm"));
  ASSERT_FALSE(fs::exists("TRACK.DAT-journal"));
  fs::create_directory("sub");
  writeFile("OTHER.TXT", "x");
  fs::create_symlink("TRACK.DAT-shm", "LINK.TXT");
  fs::create_hard_link("TRACK.DAT", "HARD.TXT");
  fs::create_hard_link("TRACK.DAT-wal", "HARDWAL.TXT");
  fs::create_symlink("TRACK.DAT-journal", "DANGLE.TXT");  // leads to a companion not there yet
  fs::create_symlink("DANGLE.TXT", "CHAIN.TXT");
  fs::create_symlink("../CLIENTS.DAT-wal", "sub/UP.TXT");
  fs::create_symlink(fs::current_path() / "sub", "SUBLINK");
  fs::create_symlink("OTHER.TXT", "OTHERLINK.TXT");
  fs::create_symlink("LOOP.TXT", "LOOP.TXT");
  fs::create_symlink("sub/NEW.TXT", "NEWLINK.TXT");

  const std::string abs = fs::current_path().string();
  struct Case {
    std::string name;
    bool dataFile;
  } cases[] = {
      {"TRACK.DAT", true},
      {"./TRACK.DAT", true},
      {"track.dat-wal", false},  // another file on a case-sensitive system
      {"TRACK.DAT-wal", true},
      {"./TRACK.DAT-shm", true},
      {"TRACK.DAT-journal", true},
      {"CLIENTS.DAT-journal", true},
      {"TRCODE.DAT-wal", true},
      {"sub/../TRACK.DAT-wal", true},
      {"SUBLINK/../TRACK.DAT", true},  // ".." after the link: sub's parent is this folder
      {abs + "/TRCODE.DAT", true},
      {abs + "//./TRACK.DAT-shm", true},
      {"LINK.TXT", true},
      {"HARD.TXT", true},
      {"HARDWAL.TXT", true},
      {"DANGLE.TXT", true},
      {"CHAIN.TXT", true},
      {"sub/UP.TXT", true},
      {"OTHER.TXT", false},
      {"OTHERLINK.TXT", false},
      {"NEWLINK.TXT", false},
      {"TRACK.DAT.TXT", false},
      {"TRACK.DATA", false},
      {"TRACK.DAT-walx", false},
      {"sub/TRACK.DAT-wal", false},
      {"LOOP.TXT", false},
      {"no/such/dir/TRACK.DAT-wal", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDataFileDestination(c.name), c.dataFile) << c.name;
  }
}

// A station (another process) saves an assignment and keeps the file open
// while the report program writes a report to each name; both then end, and
// the assignment is still there when the file is opened again.
TEST_F(DataFileNamesTest, ASavedRecordSurvivesReportsWrittenToEveryNameOfTheFileAndItsCompanions) {
  addTrack(day(0), 1, 1, 1, "REPORTED", "shown in every report");
  int ready[2], quit[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(quit), 0);
  const pid_t station = ::fork();
  ASSERT_GE(station, 0);
  if (station == 0) {
    ::alarm(60);  // never outlives a test that failed half-way
    TrackIo io("TRACK.DAT");
    bool ok = io.file.open() && io.add(assignment(day(0), 77));
    char c = ok ? 'A' : 'F';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(quit[0], &c, 1);
    io.file.close();
    ::_exit(ok ? 0 : 1);
  }
  // However the test ends, the station is told to quit and is waited for.
  struct Stop {
    pid_t pid;
    int fd;
    int status = -1;
    void now() {
      if (pid <= 0) return;
      const char q = 'Q';
      (void)!::write(fd, &q, 1);
      ::waitpid(pid, &status, 0);
      pid = 0;
    }
    ~Stop() { now(); }
  } stop{station, quit[1]};
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'A');
  ASSERT_TRUE(fs::exists("TRACK.DAT-wal"));  // the saved record is in the journal

  fs::create_symlink("TRACK.DAT-wal", "LINK.TXT");
  fs::create_symlink("TRACK.DAT", "TOTRACK.TXT");
  fs::create_hard_link("TRACK.DAT-wal", "HARD.TXT");
  fs::create_symlink("TRACK.DAT-journal", "DANGLE.TXT");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", fs::current_path().c_str(), 1);  // no print system: the spool is kept
  const char* names[] = {"TRACK.DAT-wal", "./TRACK.DAT-shm", "TRACK.DAT-journal", "+TRACK.DAT-wal", "LINK.TXT",
                         "TOTRACK.TXT",   "HARD.TXT",        "DANGLE.TXT"};
  for (const char* name : names) {
    chooseDisk(name);
    backend.later({' '});  // after "report kept in"
    screen().setKeycode(key::Enter);
    report::RPT_DATE();
    // The report went to the standard printer's spool, whole.
    const auto spools = filesStarting("$P");
    ASSERT_EQ(spools.size(), 1u) << name;
    EXPECT_NE(readFile(spools[0]).find("shown in every report"), std::string::npos) << name;
    fs::remove(spools[0]);
  }
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_FALSE(fs::exists("TRACK.DAT-journal"));

  stop.now();
  const int status = stop.status;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {ready[0], ready[1], quit[0], quit[1]}) ::close(fd);

  closeDataFiles();
  TrackIo again("TRACK.DAT");
  ASSERT_TRUE(again.file.open()) << errorText();
  EXPECT_EQ(again.file.count(), 2);
  EXPECT_EQ(again.positionsInOrder(TRA_DOC_KEY.index).size(), 2u);
  again.file.close();
  ASSERT_TRUE(TRACK_FILE.open());
}

// The real report program in a terminal, while this process is the station
// that saved a record and keeps the file open.
TEST(DataFileNamesEndToEnd, AReportToTheJournalsNameLosesNothingInTheRealProgram) {
  TempDir dir("deskreport");
  {
    TrackIo io((dir / "TRACK.DAT").string());
    ASSERT_TRUE(io.file.create()) << errorText();
  }
  TrackIo station((dir / "TRACK.DAT").string());
  ASSERT_TRUE(station.file.open()) << errorText();
  ASSERT_TRUE(station.add(assignment(dayNumber(2025, 6, 1), 5))) << errorText();
  ASSERT_TRUE(fs::exists(dir / "TRACK.DAT-wal"));

  PtyScreen::Options options;
  options.env = {{"PATH", dir.str()}};  // no print system
  for (const char* name : {"TRACK.DAT-wal", "./TRACK.DAT-shm"}) {
    PtyScreen term(options);
    ASSERT_TRUE(term.start(DESKPRNT_PATH, {}, dir.str()));
    ASSERT_TRUE(term.waitForText("Print Reports", seconds(30))) << term.screenText();
    term.sendKeys({key::Down, key::Enter});  // Assignments by Date
    ASSERT_TRUE(term.waitForText("Destination")) << term.screenText();
    term.sendKeys({key::End, key::Enter});
    term.sendText(name);
    term.sendKeys({key::Enter, key::Enter});
    ASSERT_TRUE(term.waitForText("report kept in $P")) << term.screenText();
    term.sendKey(' ');
    ASSERT_TRUE(term.waitFor([&] { return term.rowText(25).find("kept") == std::string::npos; }))
        << term.screenText();
    term.sendKey(key::CtrlEsc);
    EXPECT_EQ(term.waitExit(), 0) << name;
  }

  station.file.close();
  TrackIo again((dir / "TRACK.DAT").string());
  ASSERT_TRUE(again.file.open()) << errorText();
  EXPECT_EQ(again.file.count(), 1);
}

}  // namespace
}  // namespace dw::test
