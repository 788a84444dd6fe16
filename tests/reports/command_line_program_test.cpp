// The real report program run as cron runs it: no terminal, no TERM, input
// from nowhere. The report is written, nothing else is said, and a refused
// destination ends non-zero with the reason on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/engine/record_file.h"
#include "records/file_layouts.h"
#include "tests/common/common_fixture.h"
#include "tests/engine/track_io.h"
#include "tests/support/temp_dir.h"

namespace dw::test {
namespace {

// The program's exit code, plus what it wrote to standard output and standard error.
struct Ran {
  int code = -1;
  std::string out, err;
};

// deskprnt with `args` in `dir`, in a session of its own (no controlling
// terminal), an empty environment and standard input from /dev/null.
Ran deskprnt(const TempDir& dir, const std::vector<std::string>& args) {
  // Both streams go to files in dir. They are read back after the wait and then removed.
  const std::string outPath = (dir / "stdout.txt").string(), errPath = (dir / "stderr.txt").string();
  const pid_t pid = ::fork();
  // setsid leaves the child with no controlling terminal. Exit 120 means chdir failed and 121
  // means execve failed, so setup failures stay distinguishable from the program's own codes.
  if (pid == 0) {
    ::setsid();
    if (::chdir(dir.str().c_str()) != 0) ::_exit(120);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(DESKPRNT_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program runs with no environment variables at all, TERM included.
    char* noEnvironment[] = {nullptr};
    ::execve(DESKPRNT_PATH, argv.data(), noEnvironment);
    ::_exit(121);
  }
  Ran r;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal reports 128 plus the signal number.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  ::unlink(outPath.c_str());
  ::unlink(errPath.c_str());
  return r;
}

TEST(CommandLineProgram, WritesTheReportWithNoTerminalAndRefusesADataFilesCompanion) {
  TempDir dir("deskcli");
  {
    engine::RecordFile clients(clientsLayout(), (dir / "CLIENTS.DAT").string());
    engine::RecordFile trcodes(trcodeLayout(), (dir / "TRCODE.DAT").string());
    ASSERT_TRUE(clients.create() && trcodes.create());
    TrackIo track((dir / "TRACK.DAT").string());
    ASSERT_TRUE(track.file.create() && track.file.open());
    ASSERT_TRUE(track.add(assignment(todayDayNumber(), 42)));
    track.file.close();
  }
  const Ran toFile = deskprnt(dir, {"--report", "date", "--output", "out.txt"});
  EXPECT_EQ(toFile.code, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(toFile.err, "");
  const std::string report = readFile(dir / "out.txt");
  EXPECT_NE(report.find("Assignments in Order of Assigned Date"), std::string::npos);
  EXPECT_NE(report.find("Printer jams"), std::string::npos);

  // "-" sends the report to standard output, where it matches the file report's size.
  const Ran toStdout = deskprnt(dir, {"--report", "date", "--output", "-"});
  EXPECT_EQ(toStdout.code, 0) << toStdout.err;
  EXPECT_EQ(toStdout.out.size(), report.size());
  EXPECT_NE(toStdout.out.find("Printer jams"), std::string::npos);

  // A data file's companion and a data file named through "./" are both refused. The final count
  // shows TRACK.DAT still holds its one record.
  for (const char* refused : {"TRACK.DAT-wal", "./TRACK.DAT"}) {
    const Ran r = deskprnt(dir, {"--report", "date", "--output", refused});
    EXPECT_NE(r.code, 0) << refused;
    EXPECT_NE(r.err.find("it is a data file"), std::string::npos) << r.err;
  }
  TrackIo again((dir / "TRACK.DAT").string());
  ASSERT_TRUE(again.file.open());
  EXPECT_EQ(again.file.count(), 1);
}

}  // namespace
}  // namespace dw::test
