/*
 * Runs the deskmove program as a child process through runProgram and checks its exit code, what
 * it prints, and what it leaves in a directory or in the database. The DeskmoveTest cases first
 * fill a temporary directory with random records for the three files of allLayouts(). They then
 * move them and compare each file record by record with expectDirectoryHolds or
 * expectDatabaseHolds. They end at once, passing, when SetUp found no usable database. The
 * DeskmoveCommandLine cases need no database and check option parsing, connection errors, and the
 * version and help output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine_choice.h"
#include "platform/engine/record_file.h"
#include "platform/engine/record_store.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "tests/deskmove/run_program.h"
#include "tests/deskmove/site_fixture.h"
#include "tests/engine/engine_choice.h"

namespace dw::test {
namespace {

TEST_F(DeskmoveTest, RoundTripKeepsEveryRecordAndMemoByteForByteInOrder) {
  // ready_ comes from SetUp; without a usable database the case ends here and counts as passed.
  if (!ready_) return;
  TempDir from, back;
  const Site site = fillDirectory(from, 60, 7);
  // files[1] is TRACK in the order of allLayouts(). Of 60 records the fill deletes those with i %
  // 7 == 3 (3, 10, ..., 59), so 51 are kept, more than 40.
  ASSERT_GT(site.files[1].size(), 40u);

  Ran in = move({"--into-database", conninfo(), from.str()});
  ASSERT_EQ(in.exitCode, 0) << in.err;
  EXPECT_EQ(in.err, "");
  // The count printed is that of the kept records, so the deleted ones are not copied.
  EXPECT_NE(in.out.find("TRACK: " + std::to_string(site.files[1].size()) + " records copied"), std::string::npos) << in.out;
  expectDatabaseHolds(site);

  // Here the direction option takes its connection string after "="; elsewhere it is the next
  // argument, and both forms are accepted.
  Ran out = move({"--from-database=" + conninfo(), back.str()});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  expectDirectoryHolds(back, site);
}

TEST_F(DeskmoveTest, TheHistoryGoesBothWaysAsItIsAndTheMoveAddsNoEntries) {
  if (!ready_) return;
  TempDir from, back;
  const Site site = fillDirectory(from, 30, 3);
  // The history file is not one of allLayouts(), so it is read on its own and compared entry for
  // entry on both sides.
  const std::vector<Stored> history = contents(*onDisk(historyLayout(), from));
  // The fill's adds and deletes each left an entry.
  ASSERT_GT(history.size(), site.files[1].size());

  Ran in = move({"--into-database", conninfo(), from.str()});
  ASSERT_EQ(in.exitCode, 0) << in.err;
  EXPECT_NE(in.out.find("HISTORY: " + std::to_string(history.size()) + " records copied"), std::string::npos) << in.out;
  EXPECT_EQ(contents(*inDatabase(historyLayout(), conninfo())), history);
  expectDatabaseHolds(site);

  Ran out = move({"--from-database=" + conninfo(), back.str()});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(contents(*onDisk(historyLayout(), back)), history);
  expectDirectoryHolds(back, site);
}

TEST_F(DeskmoveTest, EmptyFilesAndTheDesksDatabaseSettingAreEnough) {
  if (!ready_) return;
  TempDir from;
  // Each of the three files exists but holds no records.
  for (const FileLayout* l : allLayouts()) ASSERT_TRUE(onDisk(*l, from)->create()) << errorText();
  // "" names the database of DESK_DATABASE, which the test's schema set.
  Ran r = move({"--into-database", "", from.str()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One empty vector per file of allLayouts().
  expectDatabaseHolds(Site{{{}, {}, {}}});
}

TEST_F(DeskmoveTest, NonEmptyDestinationsAreRefusedUnlessReplaced) {
  if (!ready_) return;
  TempDir first, second;
  // Different seeds make the two sites differ, so a refused move can be told from one that went
  // through.
  const Site old = fillDirectory(first, 20, 1);
  ASSERT_EQ(move({"--into-database", conninfo(), first.str()}).exitCode, 0);
  const Site fresh = fillDirectory(second, 30, 100);

  // Into a database that holds records: refused, and nothing changes.
  Ran refused = move({"--into-database", conninfo(), second.str()});
  // A refusal ends with exit code 1, while option errors end with 2.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("not empty"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("TRACK"), std::string::npos) << refused.err;
  expectDatabaseHolds(old);

  // Out of it into a directory that holds records: refused the same way.
  Ran refusedOut = move({"--from-database", conninfo(), second.str()});
  EXPECT_EQ(refusedOut.exitCode, 1);
  EXPECT_NE(refusedOut.err.find("not empty"), std::string::npos) << refusedOut.err;
  expectDirectoryHolds(second, fresh);

  // With --replace the same move goes ahead and the old records are gone.
  Ran replaced = move({"--replace", "--into-database", conninfo(), second.str()});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  expectDatabaseHolds(fresh);

  // --replace may also come after the direction and its connection string.
  ASSERT_EQ(move({"--from-database", conninfo(), "--replace", first.str()}).exitCode, 0);
  expectDirectoryHolds(first, fresh);
}

TEST_F(DeskmoveTest, ATableOfAnotherProgramIsRefusedAndLeftAlone) {
  if (!ready_) return;
  TempDir from;
  fillDirectory(from, 10, 3);
  ASSERT_EQ(db.sql("CREATE TABLE " + clientsLayout().table + " (name text); INSERT INTO " + clientsLayout().table +
                   " VALUES ('theirs')"),
            "");
  Ran r = move({"--replace", "--into-database", conninfo(), from.str()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("CLIENTS"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("error 27"), std::string::npos) << r.err;
  // Each column comes back followed by a tab and each row by a newline, as the expected strings
  // show.
  EXPECT_EQ(serverText(conninfo(), "SELECT name FROM " + clientsLayout().table), "theirs\t\n");
  // Checked before anything was made: no table of ours appeared beside it.
  EXPECT_EQ(r.out, "");
  // to_regclass gives NULL for a name with no table, so four t's mean none of these tables was
  // created.
  EXPECT_EQ(serverText(conninfo(), "SELECT to_regclass('" + trcodeLayout().table + "') IS NULL, to_regclass('" +
                                       trackLayout().table +
                                       "') IS NULL, to_regclass('deskwatch_files') IS NULL, "
                                       "to_regclass('deskwatch_counts') IS NULL"),
            "t\tt\tt\tt\t\n");
}

TEST_F(DeskmoveTest, ReplacingNumbersThePositionsAfreshFromOne) {
  if (!ready_) return;
  TempDir first, second, back;
  fillDirectory(first, 40, 1);
  ASSERT_EQ(move({"--into-database", conninfo(), first.str()}).exitCode, 0);
  const Site fresh = fillDirectory(second, 30, 100);
  ASSERT_EQ(move({"--replace", "--into-database", conninfo(), second.str()}).exitCode, 0);
  // Of 30 records, those with i % 7 == 3 (3, 10, 17, 24) are deleted, leaving 26 with gaps. After
  // the replace the table holds positions 1 to 26, so the row reads 1, 26, 26.
  const std::string n = std::to_string(fresh.files[1].size());
  EXPECT_EQ(serverText(conninfo(), "SELECT min(pos), max(pos), count(*) FROM " + trackLayout().table),
            "1\t" + n + "\t" + n + "\t\n");
  // Into files that held records: the same.
  fillDirectory(back, 50, 9);
  // The folder holds 43 records of its own (50 less 7 deleted), more than the 26 coming in, so if
  // its old positions survived the highest would exceed 26.
  ASSERT_EQ(move({"--replace", "--from-database", conninfo(), back.str()}).exitCode, 0);
  auto track = onDisk(trackLayout(), back);
  ASSERT_TRUE(track->open());
  std::vector<std::uint8_t> image(trackLayout().recordSize);
  track->setStart(0);
  engine::RecPos highest = 0;
  while (track->next(image, {})) highest = std::max(highest, track->position());
  // next walks every record from the start, and position() gives the one just read. A highest
  // position equal to the count shows there are no gaps.
  EXPECT_EQ(highest, static_cast<engine::RecPos>(fresh.files[1].size()));
  EXPECT_EQ(track->count(), highest);
}

TEST_F(DeskmoveTest, ADestinationThatStationsAreUsingIsRefusedAndLeftAlone) {
  if (!ready_) return;
  TempDir site, used;
  const Site old = fillDirectory(used, 10, 5);
  const Site fresh = fillDirectory(site, 12, 50);
  ASSERT_EQ(move({"--into-database", conninfo(), site.str()}).exitCode, 0);

  {
    // A station with a data file of the folder open.
    auto station = onDisk(clientsLayout(), used);
    // The station's file lives only in this block, so it is closed again before the folder is
    // checked.
    ASSERT_TRUE(station->open()) << errorText();
    Ran r = move({"--replace", "--from-database", conninfo(), used.str()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stations are using"), std::string::npos) << r.err;
  }
  expectDirectoryHolds(used, old);

  {
    // A station on the database.
    auto station = inDatabase(trackLayout(), conninfo());
    // This station on the database likewise ends with its block.
    ASSERT_TRUE(station->open()) << errorText();
    Ran r = move({"--replace", "--into-database", conninfo(), used.str()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stations are using the database"), std::string::npos) << r.err;
  }
  // The refused move into the database left the records of the earlier move in place.
  expectDatabaseHolds(fresh);
  // The station gone, the same moves go ahead.
  EXPECT_EQ(move({"--replace", "--from-database", conninfo(), used.str()}).exitCode, 0);
  expectDirectoryHolds(used, fresh);
}

TEST_F(DeskmoveTest, AMissingSourceFileStopsBeforeAnythingIsCopied) {
  if (!ready_) return;
  TempDir from;
  fillDirectory(from, 10, 3);
  // Only TRACK.DAT goes; the other two files stay.
  std::filesystem::remove(from / trackLayout().fileName);
  Ran r = move({"--into-database", conninfo(), from.str()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("TRACK.DAT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("FILE NOT FOUND"), std::string::npos) << r.err;
  // The failed move does not create the missing file in the source folder.
  EXPECT_FALSE(std::filesystem::exists(from / trackLayout().fileName));
}

// No fixture: this case runs without a test database.
TEST(DeskmoveCommandLine, UnreachableServerIsAClearErrorWithoutAHang) {
  TempDir from;
  for (const FileLayout* l : allLayouts()) ASSERT_TRUE(onDisk(*l, from)->create()) << errorText();
  const auto t0 = std::chrono::steady_clock::now();
  // Port 1 on this host: nothing listens there.
  Ran r = runProgram(DESKMOVE_PATH, {"--into-database", "host=127.0.0.1 port=1 dbname=desk connect_timeout=5", from.str()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("deskmove: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("DATABASE SERVER NOT REACHED"), std::string::npos) << r.err;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST(DeskmoveCommandLine, WrongOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Each case gives the arguments and a piece of the expected message. All are usage errors with
  // exit code 2, the usage text on standard error and nothing on standard output.
  const Case cases[] = {
      {{}, "give --into-database or --from-database"},
      {{"/tmp"}, "give --into-database or --from-database"},
      {{"--into-database"}, "needs a connection string"},
      {{"--into-database", "dbname=a", "--from-database", "dbname=b"}, "once"},
      {{"--into-database", "dbname=a", "dir1", "dir2"}, "more than one directory"},
      {{"--into-database", "dbname=a", ""}, "directory name is empty"},
      {{"--replace=yes", "--into-database", "dbname=a"}, "takes no value"},
      {{"--into-database", "dbname=a", "--force"}, "unknown option '--force'"},
  };
  for (const Case& c : cases) {
    Ran r = runProgram(DESKMOVE_PATH, c.args);
    EXPECT_EQ(r.exitCode, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: deskmove"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(DeskmoveCommandLine, AMalformedConnectionStringIsToldAsSuch) {
  TempDir from;
  // Each string fails to parse, so the program stops with exit code 2 before any connection is
  // tried. It never prints the NOT REACHED text of an unreachable server.
  for (const char* conninfo : {"host=localhost port", "hostx=localhost dbname=desk", "postgresql://[::1/desk",
                               "dbname='desk", "host=127.0.0.1 port=five", "dbname=desk sslmode=always"}) {
    Ran r = runProgram(DESKMOVE_PATH, {"--into-database", conninfo, from.str()});
    EXPECT_EQ(r.exitCode, 2) << conninfo;
    EXPECT_NE(r.err.find("the connection string is malformed"), std::string::npos) << conninfo << ": " << r.err;
    EXPECT_EQ(r.err.find("NOT REACHED"), std::string::npos) << r.err;
  }
}

TEST(DeskmoveCommandLine, VersionIsShown) {
  Ran r = runProgram(DESKMOVE_PATH, {"--version"});
  EXPECT_EQ(r.exitCode, 0);
  // DESK_VERSION is a string literal joined to the text around it at compile time.
  EXPECT_EQ(r.out, "deskmove " DESK_VERSION "\n");
}

TEST(DeskmoveCommandLine, AnEmptyConnectionStringNeedsTheSetting) {
  ::unsetenv(engine::kDatabaseVariable);
  TempDir from;
  // runProgram hands the child this process's environment, so with the variable removed the empty
  // connection string has no setting to stand for.
  Ran r = runProgram(DESKMOVE_PATH, {"--into-database", "", from.str()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("DESK_DATABASE is not set"), std::string::npos) << r.err;
}

TEST(DeskmoveCommandLine, HelpTellsTheDirectionsAndExitCodes) {
  // Each named part must appear somewhere in the help on standard output.
  Ran r = runProgram(DESKMOVE_PATH, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  for (const char* part : {"--into-database", "--from-database", "--replace", "Exit status: 0"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace dw::test
