// Where the command line writes: a file is replaced whole or left as it
// was, appends go in whole, pipes and FIFOs are taken, and nothing that is
// a data file or a database (this desk's or another's) is ever written to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/date.h"
#include "platform/engine/record_file.h"
#include "records/file_layouts.h"
#include "tests/cli/cli_support.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

// deskprnt started in `dir` with standard output to `stdoutFd` (-1:
// /dev/null) and standard error to `errPath`; returns its pid.
pid_t spawn(const fs::path& dir, const std::vector<std::string>& args, int stdoutFd = -1,
            const fs::path& errPath = "/dev/null") {
  std::vector<char*> argv{const_cast<char*>(DESKPRNT_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = stdoutFd >= 0 ? stdoutFd : ::open("/dev/null", O_WRONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setsid();
    ::execv(DESKPRNT_PATH, argv.data());
    ::_exit(127);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// `n` assignments with full memos, in one transaction: enough that an
// export takes long enough for two runs to overlap.
void writeManyAssignments(const fs::path& dir, int n) {
  engine::RecordFile f(trackLayout(), (dir / "TRACK.DAT").string());
  ASSERT_TRUE(f.create() && f.open());
  ASSERT_TRUE(f.beginBatch());
  std::vector<std::uint8_t> memo(static_cast<std::size_t>(trackLayout().memoSize), 'm');
  for (int i = 1; i <= n; ++i) {
    TrackRecord r;
    r.DOC_NUMBER = i;
    r.DATE = dayNumber(2026, 1 + i % 12, 1 + i % 28);
    r.PROBLEM = "problem number " + std::to_string(i);
    r.FIXED = "NO";
    TrackRecord::Image image = r.image();
    ASSERT_TRUE(f.add(image, memo));
  }
  ASSERT_TRUE(f.commitBatch());
  f.close();
}

std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".tmp") names.push_back(e.path().filename().string());
  return names;
}

TEST(CommandLineOutput, RunsAtOnceToOneNameEachLeaveAWholeFile) {
  test::TempDir dir;
  writeManyAssignments(dir.path(), 3000);
  test::writeClientsFile(dir.path(), {});
  test::writeTrcodeFile(dir.path(), {});
  ASSERT_EQ(test::runCommand(DESKPRNT_PATH, {"--export", "track", "--output", "track.csv"}, dir.path()).exitCode, 0);
  ASSERT_EQ(test::runCommand(DESKPRNT_PATH, {"--export", "trcodes", "--output", "codes.csv"}, dir.path()).exitCode,
            0);
  const std::string track = test::readFile(dir / "track.csv"), codes = test::readFile(dir / "codes.csv");
  ASSERT_GT(track.size(), 1000000u);

  for (int round = 0; round < 4; ++round) {
    const pid_t a = spawn(dir.path(), {"--export", "track", "--output", "same.csv"});
    const pid_t b = spawn(dir.path(), {"--export", "trcodes", "--output", "same.csv"});
    const pid_t c = spawn(dir.path(), {"--export", "track", "--output", "same.csv"});
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(waitFor(b), 0);
    EXPECT_EQ(waitFor(c), 0);
    const std::string got = test::readFile(dir / "same.csv");
    EXPECT_TRUE(got == track || got == codes) << "round " << round << ": " << got.size() << " bytes";
  }

  // Appends at once: each report goes in whole after what was there.
  ASSERT_EQ(test::runCommand(DESKPRNT_PATH, {"--report", "trcodes", "--output", "one.txt"}, dir.path()).exitCode, 0);
  const std::string report = test::readFile(dir / "one.txt");
  test::writeFile(dir / "log.txt", "older lines\r\n");
  std::vector<pid_t> appenders;
  for (int i = 0; i < 4; ++i) appenders.push_back(spawn(dir.path(), {"--report", "trcodes", "--output", "+log.txt"}));
  for (pid_t p : appenders) EXPECT_EQ(waitFor(p), 0);
  std::string expected = "older lines\r\n";
  for (int i = 0; i < 4; ++i) expected += report;
  // The header holds the date and time: compare lengths, and each piece's
  // title (after the date) where a whole report must begin.
  const std::string log = test::readFile(dir / "log.txt");
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t at = 13; at < log.size(); at += report.size())
    EXPECT_EQ(log.substr(at + 10, 40), report.substr(10, 40)) << "piece at " << at;
  EXPECT_TRUE(leftovers(dir.path()).empty());
}

// Bytes 3/4 into the file overwritten: the file opens (its first pages are
// whole) and fails only when the reading gets there.
void damageTheEnd(const fs::path& file) {
  const auto size = fs::file_size(file);
  const int fd = ::open(file.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string junk(size / 4, '\xA5');
  ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(size - junk.size())),
            static_cast<ssize_t>(junk.size()));
  ::close(fd);
}

TEST(CommandLineOutput, ARunThatFailsHalfWayLeavesTheOlderFile) {
  test::TempDir dir;
  writeManyAssignments(dir.path(), 3000);
  test::writeClientsFile(dir.path(), {});
  test::writeTrcodeFile(dir.path(), {});
  damageTheEnd(dir / "TRACK.DAT");
  const std::string older = "the good output of yesterday\r\n";
  for (const char* name : {"daily.txt", "keep.csv", "log.txt"}) test::writeFile(dir / name, older);
  ::chmod((dir / "keep.csv").c_str(), 0640);

  struct Case {
    std::vector<std::string> args;
    const char* file;
  } cases[] = {
      {{"--report", "date", "--output", "daily.txt"}, "daily.txt"},
      {{"--report", "time", "--output", "+log.txt"}, "log.txt"},
      {{"--export", "track", "--output", "keep.csv"}, "keep.csv"},
  };
  for (const Case& c : cases) {
    const test::RunResult r = test::runCommand(DESKPRNT_PATH, c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.file << ": " << r.err;
    EXPECT_NE(r.err.find("deskprnt: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("TRACK.DAT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string(c.file) + " is left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(test::readFile(dir / c.file), older) << c.file;
  }
  EXPECT_EQ(fs::status(dir / "keep.csv").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(dir / "ERROR.LOG"));  // told to the caller, not logged
  EXPECT_TRUE(leftovers(dir.path()).empty());
}

// Stopped from outside at different moments: the file is the whole new
// export or the older one, and no temporary file stays behind.
TEST(CommandLineOutput, AStoppedRunLeavesTheOlderFileOrTheWholeNewOne) {
  test::TempDir dir;
  writeManyAssignments(dir.path(), 3000);
  test::writeClientsFile(dir.path(), {});
  test::writeTrcodeFile(dir.path(), {});
  ASSERT_EQ(test::runCommand(DESKPRNT_PATH, {"--export", "track", "--output", "whole.csv"}, dir.path()).exitCode, 0);
  const std::string whole = test::readFile(dir / "whole.csv");
  const std::string older = "older\r\n";
  int stopped = 0;
  for (int delayMs : {2, 10, 20, 35, 50, 80}) {
    test::writeFile(dir / "out.csv", older);
    const pid_t p = spawn(dir.path(), {"--export", "track", "--output", "out.csv"});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(p, delayMs % 20 == 0 ? SIGINT : SIGTERM);
    const int code = waitFor(p);
    const std::string got = test::readFile(dir / "out.csv");
    if (code == 0) {
      EXPECT_EQ(got, whole) << delayMs << " ms";
    } else {
      ++stopped;
      EXPECT_GT(code, 128) << delayMs << " ms";
      EXPECT_EQ(got, older) << delayMs << " ms";
    }
    EXPECT_TRUE(leftovers(dir.path()).empty()) << delayMs << " ms";
  }
  EXPECT_GT(stopped, 0);
}

TEST(CommandLineOutput, ReplacingKeepsTheModeAndWritesThroughALink) {
  test::TempDir dir;
  test::writeClientsFile(dir.path(), {});
  test::writeTrcodeFile(dir.path(), {});
  test::writeTrackFile(dir.path(), {});
  fs::create_directory(dir / "reports");
  test::writeFile(dir / "reports/codes.csv", "old");
  ::chmod((dir / "reports/codes.csv").c_str(), 0604);
  fs::create_symlink("reports/codes.csv", dir / "latest.csv");
  const test::RunResult r =
      test::runCommand(DESKPRNT_PATH, {"--export", "trcodes", "--output", "latest.csv"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "latest.csv"));
  EXPECT_EQ(test::readFile(dir / "reports/codes.csv"), "TRCODE,TRDESCRIBE\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "reports/codes.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  EXPECT_TRUE(leftovers(dir / "reports").empty());

  // A file with a second name is written in place, so both names show it;
  // a name as long as names go still gets its replacement beside it.
  fs::create_hard_link(dir / "reports/codes.csv", dir / "second-name.csv");
  test::writeFile(dir / "reports/codes.csv", "old again");
  ASSERT_EQ(test::runCommand(DESKPRNT_PATH, {"--export", "trcodes", "--output", "latest.csv"}, dir.path()).exitCode, 0);
  EXPECT_EQ(test::readFile(dir / "second-name.csv"), "TRCODE,TRDESCRIBE\r\n");
  const std::string longName(250, 'n');
  test::writeFile(dir / longName, "old");
  const test::RunResult longRun =
      test::runCommand(DESKPRNT_PATH, {"--export", "trcodes", "--output", longName}, dir.path());
  ASSERT_EQ(longRun.exitCode, 0) << longRun.err;
  EXPECT_EQ(test::readFile(dir / longName), "TRCODE,TRDESCRIBE\r\n");
  EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(CommandLineOutput, PipesAndFifosAreTakenAndAFifoWithoutAReaderIsSaidSo) {
  test::TempDir dir;
  test::writeClientsFile(dir.path(), {});
  test::writeTrcodeFile(dir.path(), {});
  test::writeTrackFile(dir.path(), {});
  const std::string expected = "TRCODE,TRDESCRIBE\r\n";

  // /dev/stdout when standard output is a pipe.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t p = spawn(dir.path(), {"--export", "trcodes", "--output", "/dev/stdout"}, fds[1], dir / "err.txt");
  ::close(fds[1]);
  std::string piped;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) piped.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(waitFor(p), 0) << test::readFile(dir / "err.txt");
  EXPECT_EQ(piped, expected);

  // /dev/stdout when standard output adds to a file (">>"): added to.
  test::writeFile(dir / "all.csv", "earlier\r\n");
  const int appending = ::open((dir / "all.csv").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  EXPECT_EQ(waitFor(spawn(dir.path(), {"--export", "trcodes", "--output", "/dev/stdout"}, appending)), 0);
  ::close(appending);
  EXPECT_EQ(test::readFile(dir / "all.csv"), "earlier\r\n" + expected);

  // A FIFO with a reader, for an export and a report.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--export", "trcodes", "--output", "fifo"},
        std::vector<std::string>{"--report", "trcodes", "--output", "fifo"}}) {
    std::string read;
    std::thread reader([&] {
      const int fd = ::open((dir / "fifo").c_str(), O_RDONLY);
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;) read.append(buf, static_cast<std::size_t>(n));
      if (fd >= 0) ::close(fd);
    });
    // The reader is there before the writer opens: wait until it is.
    const int keep = ::open((dir / "fifo").c_str(), O_WRONLY);  // blocks until the reader has opened
    const test::RunResult r = test::runCommand(DESKPRNT_PATH, args, dir.path());
    ::close(keep);
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << args[0] << ": " << r.err;
    if (args[0] == "--export") {
      EXPECT_EQ(read, expected);
    } else {
      EXPECT_NE(read.find("PAGE"), std::string::npos);
    }
    EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo);
  }

  // No reader: said at once, never waited on.
  const test::RunResult none = test::runCommand(DESKPRNT_PATH, {"--export", "trcodes", "--output", "fifo"}, dir.path());
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("fifo: nothing is reading from this FIFO"), std::string::npos) << none.err;
  const test::RunResult noneReport =
      test::runCommand(DESKPRNT_PATH, {"--report", "date", "--output", "fifo"}, dir.path());
  EXPECT_EQ(noneReport.exitCode, 1);
  EXPECT_NE(noneReport.err.find("nothing is reading from this FIFO"), std::string::npos) << noneReport.err;
}

// Everything the command line refuses to write to, for a report, an
// append and an export alike: exit 1, a message, the file untouched.
TEST(CommandLineOutput, RefusesDataFileNamesAndAnyDatabase) {
  test::TempDir dir;
  test::writeClientsFile(dir.path(), {});
  test::writeTrcodeFile(dir.path(), {});
  test::writeTrackFile(dir.path(), {});
  // Another desk beside this one, and files that only look like others.
  fs::create_directory(dir / "other");
  TrackRecord theirs;
  theirs.DOC_NUMBER = 77;
  test::writeTrackFile(dir / "other", {{theirs, ""}});
  fs::copy_file(dir / "other/TRACK.DAT", dir / "other/backup.db");
  fs::create_symlink("other/backup.db", dir / "innocent.txt");
  test::writeFile(dir / "other/wal.bin", std::string("\x37\x7f\x06\x82\x00\x2d\xe2\x18", 8) + std::string(24, '\0'));
  test::writeFile(dir / "other/journal.bin", std::string("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + std::string(24, 'j'));

  struct Case {
    const char* output;
    const char* message;
    const char* existing;  // the file whose bytes must stay ("" none: it must not be made)
  } cases[] = {
      {"new.dat", "names ending in .DAT are kept for data files", ""},
      {"other/TRACK.DAT", "names ending in .DAT are kept for data files", "other/TRACK.DAT"},
      {"other/Clients.Dat", "names ending in .DAT are kept for data files", ""},
      {"other/TRACK.DAT-wal", "names ending in .DAT are kept for data files", ""},
      {"other/backup.db", "holds a database", "other/backup.db"},
      {"innocent.txt", "holds a database", "other/backup.db"},
      {"other/wal.bin", "holds a database", "other/wal.bin"},
      {"other/journal.bin", "holds a database", "other/journal.bin"},
      {"TRACK.DAT-shm", "it is a data file", "TRACK.DAT"},  // this desk's own companion
  };
  for (const Case& c : cases) {
    const std::string before = *c.existing ? test::readFile(dir / c.existing) : "";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--report", "trcodes", "--output", c.output},
          std::vector<std::string>{"--report", "trcodes", "--output", std::string("+") + c.output},
          std::vector<std::string>{"--export", "trcodes", "--output", c.output}}) {
      const test::RunResult r = test::runCommand(DESKPRNT_PATH, args, dir.path());
      EXPECT_EQ(r.exitCode, 1) << args[0] << " " << args[3] << ": " << r.err;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << args[3] << ": " << r.err;
      EXPECT_NE(r.err.find(c.output), std::string::npos) << r.err;
      if (*c.existing) {
        EXPECT_EQ(test::readFile(dir / c.existing), before) << args[3];
      } else {
        EXPECT_FALSE(fs::exists(dir / c.output)) << args[3];
      }
    }
  }
  engine::RecordFile check(trackLayout(), (dir / "other/TRACK.DAT").string());
  ASSERT_TRUE(check.open());
  EXPECT_EQ(check.count(), 1);
  EXPECT_TRUE(leftovers(dir.path()).empty());
  EXPECT_TRUE(leftovers(dir / "other").empty());
}

}  // namespace
}  // namespace dw
