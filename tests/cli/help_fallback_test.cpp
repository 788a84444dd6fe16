// F1 finds DESK.HLP in the data directory first, else the installed copy in
// share/deskwatch/ beside the program's bin/, else the build tree's copy
// beside the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/keys.h"
#include "tests/cli/cli_support.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string helpText(const std::string& marker) {
  return "[REPORTS] Print Reports\n" + marker + "\n";
}

// Opens the Reports menu of `program` in `dataDir`, presses F1 and tells
// whether `text` shows.
void expectHelpShows(const std::string& program, const fs::path& dataDir, const std::string& text) {
  test::PtyScreen term;
  ASSERT_TRUE(term.start(program, {}, dataDir.string()));
  ASSERT_TRUE(term.waitForText("Print Reports", seconds(30))) << term.screenText();
  term.sendKey(key::F1);
  EXPECT_TRUE(term.waitForText(text)) << term.screenText();
  term.sendKey(key::Esc);
  term.settle();
  term.sendKey(key::CtrlEsc);
  EXPECT_EQ(term.waitExit(), 0);
}

// A copy of the installed layout: <prefix>/bin/deskprnt and
// <prefix>/share/deskwatch/DESK.HLP.
struct Installed {
  test::TempDir prefix{"deskinstall"};
  std::string program = (prefix / "bin" / "deskprnt").string();
  explicit Installed(const std::string& helpMarker) {
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "deskwatch");
    fs::copy_file(DESKPRNT_PATH, program);
    test::writeFile(prefix / "share" / "deskwatch" / "DESK.HLP", helpText(helpMarker));
  }
};

TEST(HelpFile, InstalledCopyWhenTheDataDirectoryHasNone) {
  Installed installed("Help from the installed copy");
  test::TempDir data;
  expectHelpShows(installed.program, data.path(), "Help from the installed copy");
}

TEST(HelpFile, TheDataDirectorysOwnComesFirst) {
  Installed installed("Help from the installed copy");
  test::TempDir data;
  test::writeFile(data / "DESK.HLP", helpText("Help of this desk"));
  expectHelpShows(installed.program, data.path(), "Help of this desk");
}

TEST(HelpFile, BuildTreeCopyBesideTheProgram) {
  test::TempDir data;
  expectHelpShows(DESKPRNT_PATH, data.path(), "Each report goes to a printer");
}

}  // namespace
}  // namespace dw
