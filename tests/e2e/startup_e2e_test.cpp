// The built programs in a pseudo-terminal: start-up with no data yet (files
// in an empty directory, or tables in an empty database), the error box on a
// damaged data file, a table of another program and a server that is not
// there, and the refusal to run without a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/keys.h"
#include "tests/support/e2e_engines.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;


std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool isDatabase(const fs::path& p) { return slurp(p).rfind(std::string("SQLite format 3\0", 16), 0) == 0; }

struct ProgramCase {
  const char* name;
  const char* path;
  const char* firstScreen;  // a text of the screen the program starts on
};
void PrintTo(const ProgramCase& p, std::ostream* os) { *os << p.name; }

class StartUp : public ::testing::TestWithParam<std::tuple<ProgramCase, test::Engine>> {
 protected:
  const ProgramCase& program() const { return std::get<0>(GetParam()); }
  test::StationEngine station{std::get<1>(GetParam())};
};

TEST_P(StartUp, NoDataYetGetsTheThreeFilesAndANormalEnd) {
  if (!station.setUp()) return;
  test::TempDir dir;
  test::PtyScreen term;
  ASSERT_TRUE(term.start(program().path, {}, dir.str()));
  ASSERT_TRUE(term.waitForText(program().firstScreen, std::chrono::seconds(30))) << term.screenText();
  term.sendKey(key::Esc);  // leaving the first screen ends the program
  EXPECT_EQ(term.waitExit(std::chrono::seconds(30)), 0) << term.screenText();
  if (station.files()) {
    for (const char* file : {"TRCODE.DAT", "TRACK.DAT", "CLIENTS.DAT"})
      EXPECT_TRUE(isDatabase(dir / file)) << file;
  } else {
    EXPECT_EQ(station.tables(), "clients\t\ndeskwatch_counts\t\ndeskwatch_files\t\nhistory\t\ntrack\t\ntrcode\t\n");
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  EXPECT_FALSE(fs::exists(dir / "ERROR.LOG"));
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.cursorVisible());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, StartUp,
                         ::testing::Combine(::testing::Values(ProgramCase{"deskmain", DESKMAIN_PATH,
                                                                          "Press Enter to Continue, Esc to Quit"},
                                                              ProgramCase{"deskprnt", DESKPRNT_PATH, "Print Reports"}),
                                            ::testing::Values(test::Engine::Files, test::Engine::Database)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == test::Engine::Files ? "Files" : "Database");
                         });

// The error box of a start-up that cannot open the data: the text it shows
// on its first value line, after the box, the log line and exit code 1.
void expectErrorBoxAndExitOne(test::PtyScreen& term, const fs::path& dir, const std::string& text, int code) {
  ASSERT_TRUE(term.waitForText("An unexpected error has occurred.", std::chrono::seconds(30))) << term.screenText();
  ASSERT_TRUE(term.waitForText("Press any key to exit to DOS...")) << term.screenText();
  EXPECT_EQ(term.rowCp437(18).substr(25, text.size()), text) << term.screenText();
  const std::string log = slurp(dir / "ERROR.LOG");
  EXPECT_NE(log.find("," + std::to_string(code) + ",\"" + text), std::string::npos) << log;
  term.sendKey('x');
  EXPECT_EQ(term.waitExit(), 1);
}

TEST(ErrorBox, ATableOfAnotherProgramUnderOurNameIsRefusedAndLeftAlone) {
  test::StationEngine station(test::Engine::Database);
  if (!station.setUp()) return;
  ASSERT_EQ(station.choice.sql("CREATE TABLE track (note text); INSERT INTO track VALUES ('theirs')"), "");
  test::TempDir dir;
  test::PtyScreen term;
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.str()));
  expectErrorBoxAndExitOne(term, dir.path(), "DATA FILE DOES NOT MATCH", 27);
  EXPECT_EQ(test::serverText(station.choice.conninfo(), "SELECT * FROM track"), "theirs\t\n");
}

TEST(ErrorBox, AServerThatIsNotThereEndsAtOnceWithTheBox) {
  // Nothing listens on port 1 of this host.
  test::PtyScreen::Options opt;
  opt.env.push_back({"DESK_DATABASE", "host=127.0.0.1 port=1 dbname=desk connect_timeout=5"});
  test::TempDir dir;
  test::PtyScreen term(opt);
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.str()));
  expectErrorBoxAndExitOne(term, dir.path(), "DATABASE SERVER NOT REACHED", 3);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_FALSE(fs::exists(dir / "TRCODE.DAT"));
}

TEST(ErrorBox, DamagedTrackFileEndsWithTheBoxOneLogLineAndExitOne) {
  test::TempDir dir;
  std::string garbage;
  for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 131 + 17) % 251);
  spill(dir / "TRACK.DAT", garbage);
  const std::string earlier = "\"94/03/06\",\"17:00\",40,\"CREATES DUPLICATE KEY\",\"\"\r\n";
  spill(dir / "ERROR.LOG", earlier);

  test::PtyScreen term;
  ASSERT_TRUE(term.start(DESKMAIN_PATH, {}, dir.str()));
  ASSERT_TRUE(term.waitForText("An unexpected error has occurred.", std::chrono::seconds(30))) << term.screenText();
  ASSERT_TRUE(term.waitForText("Press any key to exit to DOS...")) << term.screenText();
  ASSERT_TRUE(term.waitFor([&] { return term.bells() >= 3; })) << term.bells();

  // The line is in the log before the box is shown.
  const std::string log = slurp(dir / "ERROR.LOG");
  ASSERT_EQ(log.substr(0, earlier.size()), earlier);
  const std::string added = log.substr(earlier.size());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(added, m, std::regex(R"re("\d\d/\d\d/\d\d","[ 12]\d:\d\d",(\d+),"([^"]*)",""\r\n)re")))
      << added;
  EXPECT_NE(m[1].str(), "0");
  const std::string logged = m[2].str();
  ASSERT_FALSE(logged.empty());

  // The box: its top-left corner at row 2 column 18, the error text on the
  // first value line (screen row 18 from column 26), a blank second line.
  EXPECT_EQ(term.cell(2, 18).glyph, U'╔');
  EXPECT_EQ(term.cell(5, 24).glyph, U'█');
  EXPECT_EQ(term.rowCp437(12).substr(20, 33), "An unexpected error has occurred.");
  std::string shown = term.rowCp437(18).substr(25, 30);
  EXPECT_EQ(shown.substr(0, std::min<std::size_t>(30, logged.size())), logged.substr(0, 30));
  EXPECT_EQ(term.rowCp437(19).substr(25, 30), std::string(30, ' '));
  EXPECT_FALSE(term.cursorVisible());

  // It waits for the key, then ends with 1.
  term.settle();
  EXPECT_TRUE(term.running());
  term.sendKey('x');
  EXPECT_EQ(term.waitExit(), 1);
  EXPECT_EQ(term.bells(), 3);
  EXPECT_EQ(slurp(dir / "ERROR.LOG"), log);
  EXPECT_EQ(slurp(dir / "TRACK.DAT"), garbage);
  EXPECT_FALSE(term.altScreen());
  EXPECT_TRUE(term.cursorVisible());
}

// Runs a program with standard input and output that are not a terminal.
struct Refusal {
  int exitCode = -1;
  std::string errorOutput;
};

Refusal runWithoutTerminal(const char* program, const std::string& dir) {
  Refusal r;
  int err[2];
  if (pipe(err) != 0) return r;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    ::close(err[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    setsid();  // no controlling terminal to fall back on
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(err[1]);
  char buf[512];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof buf)) > 0) r.errorOutput.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

TEST(NoTerminal, BothProgramsSaySoAndEndWithTwoTouchingNothing) {
  for (const char* program : {DESKMAIN_PATH, DESKPRNT_PATH}) {
    test::TempDir dir;
    Refusal r = runWithoutTerminal(program, dir.str());
    EXPECT_EQ(r.exitCode, 2) << program;
    EXPECT_NE(r.errorOutput.find("needs a terminal"), std::string::npos) << r.errorOutput;
    EXPECT_TRUE(fs::is_empty(dir / ".")) << program;
  }
}

}  // namespace
}  // namespace dw
