// deskprnt --history: every change as CSV lines, one per changed field,
// oldest first; --prune-history removes the entries older than the days.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/date.h"
#include "platform/engine/record_file.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "records/history_record.h"
#include "tests/cli/cli_support.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Pads `text` with spaces, or cuts it, to exactly kTrackMemoSize and returns a span over the
// string's own bytes, so the string must outlive the add or put that reads it.
std::span<const std::uint8_t> memoOf(std::string& text) {
  text.resize(kTrackMemoSize, ' ');
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A desk whose history holds an add, a change and a delete of DOC 1 and an
// add of DOC 2, saved by "carol" on "pc1".
void writeDesk(const fs::path& dir) {
  // Every history entry saved from here on carries this user and host; the empty station at the
  // end stops later saves in this process from being stamped "carol" and "pc1".
  engine::setStation({"carol", "pc1"});
  engine::RecordFile track(trackLayout(), (dir / "TRACK.DAT").string());
  // Short-circuit: open is tried only when create succeeded.
  ASSERT_TRUE(track.create() && track.open()) << errorText();
  TrackRecord r;
  r.DOC_NUMBER = 1;
  r.DATE = dayNumber(2026, 3, 2);
  r.FIXED = "NO";
  r.CLIENT_LN = "=SUM(A1)";
  // add and put take the image, so the image is rebuilt after each change to the record's fields.
  auto img = r.image();
  std::string memo = "Line one, \"quoted\"\r\nline two";
  ASSERT_TRUE(track.add(img, memoOf(memo))) << errorText();
  // The put rewrites the record just added, giving the three CHANGED rows; the remove then deletes
  // it, and its DELETED rows list every field that still holds a value.
  r.PRIORITY = 3;
  r.COMMENT2 = "Cable swapped";
  img = r.image();
  std::string memo2 = "Shorter";
  ASSERT_TRUE(track.put(img, memoOf(memo2))) << errorText();
  ASSERT_TRUE(track.remove()) << errorText();
  TrackRecord other;
  other.DOC_NUMBER = 2;
  other.FIXED = "NO";
  img = other.image();
  std::string none;
  // An all-blank memo gives no Explanation row, as the two rows expected for DOC 2 show.
  ASSERT_TRUE(track.add(img, memoOf(none))) << errorText();
  engine::setStation({});
}

// parseCsv reports a malformed line through `error`; the rows are returned even then, so a bad
// line fails the expectation without stopping the test.
Rows parsed(const std::string& csv) {
  std::string error;
  Rows rows = test::parseCsv(csv, error);
  EXPECT_EQ(error, "");
  return rows;
}

// The rows after the header without the time, which is the save's own.
Rows withoutTime(const Rows& rows) {
  // Row 0 is the header and is skipped. Each entry must have 8 columns with a 19-character time
  // such as "2001-05-06 07:08:09"; that column is dropped, leaving 7.
  Rows out;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), 8u);
    EXPECT_EQ(rows[i][0].size(), 19u) << rows[i][0];
    out.emplace_back(rows[i].begin() + 1, rows[i].end());
  }
  return out;
}

TEST(HistoryExport, OneLinePerChangedFieldOldestFirst) {
  test::TempDir dir;
  writeDesk(dir.path());
  const test::RunResult r = test::runCommand(DESKPRNT_PATH, {"--history", "--output", "history.csv"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const Rows rows = parsed(test::readFile(dir / "history.csv"));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"TIME", "USER", "HOST", "DOC", "ACTION", "FIELD", "OLD", "NEW"}));
  // 5 ADDED, 3 CHANGED and 7 DELETED rows for DOC 1, then 2 ADDED for DOC 2: 17 in all. The
  // leading apostrophe on "=SUM(A1)" is added by the export, and the memo's quotes and CR LF stay
  // inside a single quoted field.
  const Rows expected = {
      {"carol", "pc1", "1", "ADDED", "Date", "", "2026-03-02"},
      {"carol", "pc1", "1", "ADDED", "DOC No.", "", "1"},
      {"carol", "pc1", "1", "ADDED", "Customer", "", "'=SUM(A1)"},
      {"carol", "pc1", "1", "ADDED", "Fixed", "", "NO"},
      {"carol", "pc1", "1", "ADDED", "Explanation", "", "Line one, \"quoted\"\r\nline two"},
      {"carol", "pc1", "1", "CHANGED", "Priority", "0", "3"},
      {"carol", "pc1", "1", "CHANGED", "Solution line 2", "", "Cable swapped"},
      {"carol", "pc1", "1", "CHANGED", "Explanation", "Line one, \"quoted\"\r\nline two", "Shorter"},
      {"carol", "pc1", "1", "DELETED", "Date", "2026-03-02", ""},
      {"carol", "pc1", "1", "DELETED", "Priority", "3", ""},
      {"carol", "pc1", "1", "DELETED", "DOC No.", "1", ""},
      {"carol", "pc1", "1", "DELETED", "Customer", "'=SUM(A1)", ""},
      {"carol", "pc1", "1", "DELETED", "Fixed", "NO", ""},
      {"carol", "pc1", "1", "DELETED", "Solution line 2", "Cable swapped", ""},
      {"carol", "pc1", "1", "DELETED", "Explanation", "Shorter", ""},
      {"carol", "pc1", "2", "ADDED", "DOC No.", "", "2"},
      {"carol", "pc1", "2", "ADDED", "Fixed", "", "NO"},
  };
  EXPECT_EQ(withoutTime(rows), expected);
}

TEST(HistoryExport, OneAssignmentFromADayRawTextAndWrongOptions) {
  test::TempDir dir;
  writeDesk(dir.path());
  // With the time dropped the columns are USER, HOST, DOC, ACTION, FIELD, OLD, NEW, so [2] is the
  // DOC number.
  const test::RunResult one = test::runCommand(DESKPRNT_PATH, {"--history", "--doc", "2", "--raw-text"}, dir.path());
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const Rows rows = withoutTime(parsed(one.out));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][2], "2");

  const test::RunResult raw = test::runCommand(DESKPRNT_PATH, {"--history", "--doc=1", "--raw-text"}, dir.path());
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  // Row 2 is DOC 1's ADDED Customer row and [6] is NEW; with --raw-text it has no apostrophe.
  EXPECT_EQ(withoutTime(parsed(raw.out))[2][6], "=SUM(A1)");

  // Nothing from a day to come: the header alone.
  for (const auto& args : {std::vector<std::string>{"--history", "--since", "2999-01-01"},
                           std::vector<std::string>{"--history", "--doc", "1", "--since=2999-01-01"}}) {
    const test::RunResult later = test::runCommand(DESKPRNT_PATH, args, dir.path());
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(parsed(later.out).size(), 1u);
  }
  const test::RunResult since = test::runCommand(DESKPRNT_PATH, {"--history", "--since", "2000-01-01"}, dir.path());
  // Header plus all 17 entries.
  EXPECT_EQ(parsed(since.out).size(), 18u);

  // Each misuse must exit with 2 and its error output must contain the given words.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } wrong[] = {
      {{"--history", "--since", "2026-02-30"}, "not a date"},
      {{"--history", "--doc", "x1"}, "not a DOC number"},
      {{"--export", "track", "--doc", "1"}, "go with --history"},
      {{"--history", "--search", "x"}, "cannot be combined"},
      {{"--prune-history", "--days", "0"}, "not a number of days"},
      {{"--history", "--days", "3"}, "goes with --prune-history"},
  };
  for (const auto& w : wrong) {
    const test::RunResult r = test::runCommand(DESKPRNT_PATH, w.args, dir.path());
    EXPECT_EQ(r.exitCode, 2) << w.args[0];
    EXPECT_NE(r.err.find(w.says), std::string::npos) << r.err;
  }
  // No data: the export's exit code and message.
  test::TempDir empty;
  // A directory without TRACK.DAT fails with exit 1, not the 2 used for option errors.
  const test::RunResult missing = test::runCommand(DESKPRNT_PATH, {"--history"}, empty.path());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("TRACK"), std::string::npos) << missing.err;
}

TEST(HistoryPrune, RemovesOnlyEntriesOlderThanTheDays) {
  test::TempDir dir;
  writeDesk(dir.path());
  {
    // An entry of long ago, put there as a move would carry it.
    engine::RecordFile history(historyLayout(), (dir / "TRACK.DAT").string());
    history.allowWrites();
    ASSERT_TRUE(history.open()) << errorText();
    HistoryRecord old;
    old.STAMP = "2001-05-06 07:08:09";
    old.DOC_NUMBER = 9;
    old.ACTION = "ADDED";
    old.AFTER.DOC_NUMBER = 9;
    auto img = old.image();
    const std::string memo(kHistoryMemoSize, ' ');
    ASSERT_TRUE(history.add(img, {reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()})) << errorText();
  }
  auto entries = [&] { return parsed(test::runCommand(DESKPRNT_PATH, {"--history"}, dir.path()).out).size() - 1; };
  // The 17 entries from writeDesk plus this one.
  ASSERT_EQ(entries(), 18u);

  ::unsetenv("DESK_HISTORY_DAYS");
  // With DESK_HISTORY_DAYS unset, pruning removes nothing and says the history is "kept for ever".
  const test::RunResult forever = test::runCommand(DESKPRNT_PATH, {"--prune-history"}, dir.path());
  EXPECT_EQ(forever.exitCode, 0) << forever.err;
  EXPECT_NE(forever.out.find("kept for ever"), std::string::npos) << forever.out;
  EXPECT_EQ(entries(), 18u);

  ::setenv("DESK_HISTORY_DAYS", "many", 1);
  // A value that is not a number fails with exit 1, while a bad --days value is an option error
  // with exit 2.
  EXPECT_EQ(test::runCommand(DESKPRNT_PATH, {"--prune-history"}, dir.path()).exitCode, 1);
  ::setenv("DESK_HISTORY_DAYS", "365", 1);
  // With 365 days only the 2001 entry is old enough, so 1 entry goes and 17 stay. The variable is
  // unset at once so the runs after this one do not see it.
  const test::RunResult pruned = test::runCommand(DESKPRNT_PATH, {"--prune-history"}, dir.path());
  ::unsetenv("DESK_HISTORY_DAYS");
  EXPECT_EQ(pruned.exitCode, 0) << pruned.err;
  EXPECT_NE(pruned.out.find("1 history entries"), std::string::npos) << pruned.out;
  EXPECT_EQ(entries(), 17u);
  // The remaining entries were all saved during this test, so none is older than 1 day and the
  // count stays at 17.
  EXPECT_EQ(test::runCommand(DESKPRNT_PATH, {"--prune-history", "--days", "1"}, dir.path()).exitCode, 0);
  EXPECT_EQ(entries(), 17u);
}

}  // namespace
}  // namespace dw
