// The programs' command lines: --help and --version answer on standard
// output, anything they do not know is refused on standard error with the
// usage and exit code 2, before any data file is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/cli_support.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

struct OptionCase {
  const char* program;
  std::vector<std::string> args;
  int exitCode;
  const char* out;  // the start of standard output ("" none)
  const char* err;  // part of standard error ("" none)
};

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, AnswerOrRefuse) {
  const OptionCase& c = GetParam();
  test::TempDir dir;
  const test::RunResult r = test::runCommand(c.program, c.args, dir.path());
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  if (*c.out) {
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    if (c.args[0] == "--version") {
      EXPECT_TRUE(std::regex_match(r.out, std::regex("desk(main|prnt) [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
    }
  } else {
    EXPECT_EQ(r.out, "");
  }
  if (*c.err) {
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage:"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.err, "");
  }
  // Options alone never create the data files or a log.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    testing::Values(
        OptionCase{DESKMAIN_PATH, {"--help"}, 0, "Usage: deskmain", ""},
        OptionCase{DESKMAIN_PATH, {"--version"}, 0, "deskmain ", ""},
        OptionCase{DESKMAIN_PATH, {"--verbose"}, 2, "", "'--verbose'"},
        OptionCase{DESKMAIN_PATH, {"--help", "extra"}, 2, "", "'extra'"},
        OptionCase{DESKPRNT_PATH, {"--help"}, 0, "Usage: deskprnt", ""},
        OptionCase{DESKPRNT_PATH, {"--version"}, 0, "deskprnt ", ""},
        OptionCase{DESKPRNT_PATH, {"-x"}, 2, "", "unknown option '-x'"},
        OptionCase{DESKPRNT_PATH, {"report.txt"}, 2, "", "'report.txt'"},
        OptionCase{DESKPRNT_PATH, {"--export"}, 2, "", "needs a value"},
        OptionCase{DESKPRNT_PATH, {"--export", "orders"}, 2, "", "'orders'"},
        OptionCase{DESKPRNT_PATH, {"--export=track", "--output="}, 2, "", "needs a value"},
        OptionCase{DESKPRNT_PATH, {"--export", "track", "--export", "clients"}, 2, "", "twice"},
        OptionCase{DESKPRNT_PATH, {"--output", "x.csv"}, 2, "", "--output"},
        OptionCase{DESKPRNT_PATH, {"--report", "date", "--export", "track"}, 2, "", "combined"},
        OptionCase{DESKPRNT_PATH, {"--search", "jam", "--export", "track"}, 2, "", "combined"},
        OptionCase{DESKPRNT_PATH, {"--search"}, 2, "", "needs a value"},
        OptionCase{DESKPRNT_PATH, {"--search", "a", "--search", "b"}, 2, "", "twice"},
        OptionCase{DESKPRNT_PATH, {"--help=yes"}, 2, "", "'--help=yes'"},
        OptionCase{DESKPRNT_PATH, {"--export", "track", "--output", "+x.csv"}, 2, "", "write ./+x.csv"},
        OptionCase{DESKPRNT_PATH, {"--report", "date", "--raw-text"}, 2, "", "--raw-text goes with --export"}));

}  // namespace
}  // namespace dw
