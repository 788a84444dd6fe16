// deskprnt --search: the matching assignments as the TRACK export's CSV,
// newest first; no words or unreadable data is exit code 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/date.h"
#include "tests/cli/cli_support.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Puts --search ahead of the given arguments and runs deskprnt against dir, so each case reads the
// TRACK file that writeDesk left there.
test::RunResult searchFor(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--search"};
  all.insert(all.end(), args.begin(), args.end());
  return test::runCommand(DESKPRNT_PATH, all, dir);
}

// Four assignments dated March 2026, days 2, 9, 5 and 7. "printer" is in the problems of docs 1
// and 4 but only in the explanation of doc 2. Doc 3 holds a byte above 127, and doc 4 has a comma
// and quotes that the CSV has to quote.
void writeDesk(const fs::path& dir) {
  auto assignment = [](double doc, int day, const char* problem, const char* client) {
    TrackRecord r;
    r.DOC_NUMBER = doc;
    r.DATE = dayNumber(2026, 3, day);
    r.FIXED = "NO";
    r.PROBLEM = problem;
    r.CLIENT_LN = client;
    return r;
  };
  test::writeTrackFile(dir, {{assignment(1, 2, "Printer jams", "SMITH"), ""},
                             {assignment(2, 9, "Network down", "JONES"), "the printer cable too"},
                             {assignment(3, 5, "Caf\x82 screen", "GREEN"), ""},
                             {assignment(4, 7, "printer, \"offline\"", "BROWN"), ""}});
}

// The DOC numbers of the rows after the header; the header checked.
std::vector<std::string> docColumn(const std::string& csv) {
  std::string error;
  const Rows rows = test::parseCsv(csv, error);
  EXPECT_EQ(error, "");
  std::vector<std::string> docs;
  // Output that parses to no rows gives no DOC numbers, and no header is checked.
  if (rows.empty()) return docs;
  EXPECT_EQ(rows[0].size(), 17u);
  EXPECT_EQ(rows[0][1], "DOC_NUMBER");
  EXPECT_EQ(rows[0].back(), "EXPAND");
  // Column 1 is DOC_NUMBER, as the header check above requires; row 0, the header, is skipped.
  for (std::size_t i = 1; i < rows.size(); ++i) docs.push_back(rows[i][1]);
  return docs;
}

TEST(SearchExport, MatchesNewestFirstWithTheExportsColumns) {
  test::TempDir dir;
  writeDesk(dir.path());
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> docs;
  } cases[] = {
      {{"printer"}, {"2", "4", "1"}},  // by date, newest first; the explanation counts
      {{"PRINTER jams"}, {"1"}},
      {{"\"printer,\""}, {"4"}},
      {{"caf\x82"}, {"3"}},
      {{"zebra"}, {}},
  };
  // "printer" finds docs 2, 4 and 1 (days 9, 7 and 2), so the order follows the date and not the
  // DOC number. "PRINTER jams" finds only doc 1 even though the case differs, and "zebra" still
  // exits 0, with no rows.
  for (const auto& c : cases) {
    const test::RunResult r = searchFor(dir.path(), c.words);
    // A nonzero exit stops the test, because the CSV of a failed run tells nothing; c.words[0]
    // labels the case.
    ASSERT_EQ(r.exitCode, 0) << c.words[0] << ": " << r.err;
    EXPECT_EQ(docColumn(r.out), c.docs) << c.words[0];
  }
  // With --output the CSV goes to found.csv in dir; "offline" appears only in doc 4's problem.
  const test::RunResult r = searchFor(dir.path(), {"offline", "--output", "found.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string error;
  const Rows rows = test::parseCsv(test::readFile(dir.path() / "found.csv"), error);
  // The header plus the one match.
  ASSERT_EQ(rows.size(), 2u);
  // Column 10 is the problem, given back whole once the CSV quoting is undone; column 2 is the
  // date as year-month-day.
  EXPECT_EQ(rows[1][10], "printer, \"offline\"");
  EXPECT_EQ(rows[1][2], "2026-03-07");
}

TEST(SearchExport, NoWordsOrUnreadableDataIsExitCodeOne) {
  test::TempDir dir;
  writeDesk(dir.path());
  // An empty argument, blanks only, and a quoted empty phrase each leave no words to search for.
  for (const char* words : {"", "   ", "\"\""}) {
    const test::RunResult r = searchFor(dir.path(), {words, "--output", "none.csv"});
    EXPECT_EQ(r.exitCode, 1) << "[" << words << "]";
    EXPECT_NE(r.err.find("no words"), std::string::npos) << r.err;
    // The run ends before --output creates its file.
    EXPECT_FALSE(fs::exists(dir.path() / "none.csv"));
  }
  // In a directory with no TRACK.DAT, the error must name that file.
  test::TempDir empty;
  test::RunResult r = searchFor(empty.path(), {"printer"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("TRACK.DAT"), std::string::npos) << r.err;
  // A TRACK.DAT that holds plain text instead of records.
  std::ofstream(empty.path() / "TRACK.DAT") << "not a data file at all, only some text";
  r = searchFor(empty.path(), {"printer"});
  EXPECT_EQ(r.exitCode, 1);
  // When the data can't be read, nothing reaches standard output, not even the header.
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace dw
