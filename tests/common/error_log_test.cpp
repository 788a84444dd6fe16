// The ERROR.LOG line and the shared append underneath it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/error_log.h"
#include "platform/clock.h"
#include "platform/textfile.h"
#include "tests/common/common_fixture.h"

namespace dw {
namespace {

// Only year, month, day, hour and minute are set; every other field keeps its default.
DateTime at(int y, int mo, int d, int h, int mi) {
  DateTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  return t;
}

struct LineCase {
  const char* name;
  DateTime when;
  int code;
  std::string text;
  std::string tag;
  std::string expected;
};

TEST(ErrorLogLine, FieldsQuotedCutAndTrimmed) {
  const std::vector<LineCase> cases = {
      {"morning, no tag", at(1994, 3, 7, 9, 5), 35, "RECORD NOT FOUND", "",
       "\"94/03/07\",\" 9:05\",35,\"RECORD NOT FOUND\",\"\"\r\n"},
      {"afternoon, tag", at(1994, 7, 3, 14, 30), 37, "FILE NOT OPEN", "SHWCNCL_/29",
       "\"94/07/03\",\"14:30\",37,\"FILE NOT OPEN\",\"SHWCNCL_/29\"\r\n"},
      {"midnight is 24:00", at(2024, 12, 31, 0, 0), 5, "ACCESS DENIED", "",
       "\"24/12/31\",\"24:00\",5,\"ACCESS DENIED\",\"\"\r\n"},
      {"after the first minute the hour is 0", at(2024, 1, 2, 0, 5), 5, "ACCESS DENIED", "",
       "\"24/01/02\",\" 0:05\",5,\"ACCESS DENIED\",\"\"\r\n"},
      {"year 2000 and 2009 keep two digits", at(2009, 1, 1, 10, 0), 2, "FILE NOT FOUND", "",
       "\"09/01/01\",\"10:00\",2,\"FILE NOT FOUND\",\"\"\r\n"},
      {"23:59", at(2000, 2, 29, 23, 59), 64, "SHARING VIOLATION", "",
       "\"00/02/29\",\"23:59\",64,\"SHARING VIOLATION\",\"\"\r\n"},
      {"quotes become blanks", at(1994, 3, 7, 9, 5), 13, "file \"X\" is bad", "A\"B",
       "\"94/03/07\",\" 9:05\",13,\"file  X  is bad\",\"A B\"\r\n"},
      {"text cut at 32, tag at 15", at(1994, 3, 7, 9, 5), 36,
       "0123456789012345678901234567890123456789", "VIEW_/177-ABCDEFGHIJK",
       "\"94/03/07\",\" 9:05\",36,\"01234567890123456789012345678901\",\"VIEW_/177-ABCDE\"\r\n"},
      {"trailing blanks go, leading stay", at(1994, 3, 7, 9, 5), 14, "  LOOSE   ", "  T  ",
       "\"94/03/07\",\" 9:05\",14,\"  LOOSE\",\"  T\"\r\n"},
      {"blanks before the cut are trailing blanks", at(1994, 3, 7, 9, 5), 14,
       "ABC" + std::string(29, ' ') + "XYZ", "",
       "\"94/03/07\",\" 9:05\",14,\"ABC\",\"\"\r\n"},
      {"a line break in a message stays one line", at(1994, 3, 7, 9, 5), 99, "disk\r\nfull", "",
       "\"94/03/07\",\" 9:05\",99,\"disk  full\",\"\"\r\n"},
      {"negative code is written as a number", at(1994, 3, 7, 9, 5), -1, "X", "",
       "\"94/03/07\",\" 9:05\",-1,\"X\",\"\"\r\n"},
  };
  // The cases show the rules. The year is written with two digits. The hour is padded with a
  // blank, and 0:00 is written as 24:00 while 0:05 stays " 0:05". Each quote becomes a blank, and
  // CR LF becomes two blanks. The text is cut at 32 and the tag at 15, and trailing blanks are
  // trimmed after the cut, so "ABC" followed by 29 blanks and "XYZ" keeps only "ABC".
  for (const auto& c : cases)
    EXPECT_EQ(errorLogLine(c.when, c.code, c.text, c.tag), c.expected) << c.name;
}

// Each test works in a fresh current directory.
class SharedAppend : public ::testing::Test {
 protected:
  test::ScratchDir dir;
};

// 0 means the line was written; a missing file is created holding just that line.
TEST_F(SharedAppend, CreatesMissingFileWithExactlyTheLine) {
  ASSERT_FALSE(std::filesystem::exists("ERROR.LOG"));
  EXPECT_EQ(appendSharedLine("ERROR.LOG", "one\r\n"), 0);
  EXPECT_EQ(test::readFile("ERROR.LOG"), "one\r\n");
}

// Ten thousand existing bytes survive whole, so the append never truncates or rewrites the file.
TEST_F(SharedAppend, AddsAtTheEndAndNeverShortens) {
  const std::string existing(10000, 'x');
  test::writeFile("ERROR.LOG", existing + "\r\n");
  EXPECT_EQ(appendSharedLine("ERROR.LOG", "two\r\n"), 0);
  EXPECT_EQ(test::readFile("ERROR.LOG"), existing + "\r\ntwo\r\n");
}

TEST_F(SharedAppend, ReportsWhatCannotBeWritten) {
  std::filesystem::create_directory("ERROR.LOG");
  // A directory in the file's place returns 5 and is left untouched.
  EXPECT_EQ(appendSharedLine("ERROR.LOG", "x\r\n"), 5);
  EXPECT_TRUE(std::filesystem::is_directory("ERROR.LOG"));
  // A path through a missing directory returns 3, and the directory is not created.
  EXPECT_EQ(appendSharedLine("NO_SUCH_DIR/ERROR.LOG", "x\r\n"), 3);
  EXPECT_FALSE(std::filesystem::exists("NO_SUCH_DIR"));
  // With no process reading the pipe, the append must return 5 instead of blocking.
  ASSERT_EQ(mkfifo("FIFO.LOG", 0666), 0);
  EXPECT_EQ(appendSharedLine("FIFO.LOG", "x\r\n"), 5);  // no reader: refused, not waited for
}

// appendErrorLog refuses a symbolic link named ERROR.LOG with 5. It leaves an existing target's
// bytes unchanged and does not create a missing target. appendSharedLine on the same dangling link
// does follow it and creates elsewhere/NEW.
TEST_F(SharedAppend, TheErrorLogIsNeverWrittenThroughALinkPlantedInItsPlace) {
  std::filesystem::create_directory("elsewhere");
  test::writeFile("elsewhere/VICTIM", "precious");
  std::filesystem::create_symlink("elsewhere/VICTIM", "ERROR.LOG");
  EXPECT_EQ(appendErrorLog(14, "UNKNOWN DOS ERROR", ""), 5);
  EXPECT_EQ(test::readFile("elsewhere/VICTIM"), "precious");
  std::filesystem::remove("ERROR.LOG");
  std::filesystem::create_symlink("elsewhere/NEW", "ERROR.LOG");  // a link to nothing creates nothing
  EXPECT_EQ(appendErrorLog(14, "UNKNOWN DOS ERROR", ""), 5);
  EXPECT_FALSE(std::filesystem::exists("elsewhere/NEW"));
  // Other shared text files (a report the user names) still follow links.
  EXPECT_EQ(appendSharedLine("ERROR.LOG", "x\r\n"), 0);
  EXPECT_EQ(test::readFile("elsewhere/NEW"), "x\r\n");
}

TEST_F(SharedAppend, ProcessesAppendingAtOnceNeverMixLines) {
  constexpr int kWriters = 4;
  constexpr int kLines = 1500;
  // Lines of different lengths, up to a few hundred bytes, so a torn write
  // would show as a line that does not match its own pattern.
  auto lineOf = [](int writer, int n) {
    std::string body(static_cast<std::size_t>((n * 37 + writer * 11) % 300), static_cast<char>('a' + writer));
    return "W" + std::to_string(writer) + " " + std::to_string(n) + " " + body + "\r\n";
  };
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    // Flushing stdio before fork keeps buffered output from being written once by the parent and
    // again by each child.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int bad = 0;
      for (int n = 0; n < kLines; ++n) bad += appendSharedLine("ERROR.LOG", lineOf(w, n)) != 0;
      // _exit ends the child without running the test framework's exit handlers, and reports
      // whether any append failed.
      _exit(bad == 0 ? 0 : 1);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string log = test::readFile("ERROR.LOG");
  // A separate counter for each writer: each line must equal lineOf(writer, next), which proves
  // both that the line is whole and that the writer's order held.
  std::map<int, int> nextOf;  // each writer's lines arrive whole and in its own order
  std::size_t pos = 0;
  int total = 0;
  while (pos < log.size()) {
    std::size_t end = log.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos) << "unterminated line at byte " << pos;
    std::string line = log.substr(pos, end + 2 - pos);
    ASSERT_EQ(line[0], 'W') << line;
    // One digit is enough for writer ids 0 to 3.
    int writer = line[1] - '0';
    ASSERT_TRUE(writer >= 0 && writer < kWriters) << line;
    int n = nextOf[writer]++;
    ASSERT_EQ(line, lineOf(writer, n));
    pos = end + 2;
    ++total;
  }
  // 4 × 1500 = 6000 lines, so none was lost.
  EXPECT_EQ(total, kWriters * kLines);
}

}  // namespace
}  // namespace dw
