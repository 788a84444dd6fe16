// Opening, creating, closing and rebuilding data files, and what happens
// with files that are not ours.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/record_file.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/open_track.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw {
namespace {

using test::ScratchDir;
using test::TrackIo;

using test::kDoc;
using test::kSuper;

// Fixture run once per engine (see DESK_ON_BOTH_ENGINES at the end). `choice` comes from the base
// class, and `choice.files()` picks between a SQLite file at trackPath and the test's schema on
// the server.
class FileLifecycle : public test::EngineTest {
 protected:
  // Changes made by hand, as a site's administrator might: the sqlite3 tool
  // on the file, or SQL on the server in this test's schema.
  void byHand(const std::string& sql) {
    // The statement goes to the sqlite3 tool inside double quotes, so it must not contain a double
    // quote itself. On failure the assertion prints the statement.
    if (choice.files()) {
      ASSERT_EQ(test::shell("sqlite3 '" + trackPath + "' \"" + sql + "\" >/dev/null"), 0) << sql;
    } else {
      // Any non-empty text from the server counts as a failure, and the statement is printed with
      // it.
      ASSERT_EQ(choice.sql(sql), "") << sql;
    }
  }
  // What is stored, to show that nothing changed: the file's bytes, or the
  // table's definition and rows.
  std::string stored() {
    if (choice.files()) return test::readBytes(trackPath);
    // There are three queries: the columns of track with their types in column order, every row as
    // text, and whether deskwatch_files exists. to_regclass gives NULL for a missing table instead
    // of an error, so a dropped table or view still compares.
    return test::serverText(choice.conninfo(),
                            "SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attnum) "
                            "FROM pg_attribute WHERE attrelid = to_regclass('track') AND attnum > 0; "
                            "SELECT string_agg(t::text, ';') FROM track t; SELECT to_regclass('deskwatch_files')::text") ;
  }

  // Each test gets its own scratch directory, so files never carry over between tests.
  ScratchDir dir;
  // Declared after `dir`, so `dir` is built before this initializer calls it.
  std::string trackPath = dir.file("TRACK.DAT");
};

// The file engine's own files, and the directory they live in.
class OnFiles : public ::testing::Test {
 protected:
  // Only the file engine, for tests about the bytes on disk and directory rights.
  test::EngineChoice choice{test::Engine::Files};
  ScratchDir dir;
  std::string trackPath = dir.file("TRACK.DAT");
};

// A missing file gives code 2 on open. A freshly created file opens with count 0, is at eof at
// once, and next fails with 33, the end-of-file code that history_test's entries() also waits for.
TEST_P(FileLifecycle, MissingFileGivesTwoAndCreateMakesAnEmptyFileThatOpens) {
  TrackIo t(trackPath);
  EXPECT_FALSE(t.file.open());
  EXPECT_EQ(errorCode(), 2);
  EXPECT_EQ(errorText(), "FILE NOT FOUND");

  ASSERT_TRUE(t.file.create()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(t.file.count(), 0);
  t.file.setStart(kSuper);
  EXPECT_TRUE(t.file.eof());
  EXPECT_FALSE(t.next());
  EXPECT_EQ(errorCode(), 33);
}

// Close on a file never opened sets code 0. The second open fails with 51. After closing twice,
// every operation fails with 37.
TEST_P(FileLifecycle, ClosingTwiceIsNoErrorAndOperationsOnAClosedFileGive37) {
  TrackIo t(trackPath);
  t.file.close();
  EXPECT_EQ(errorCode(), 0);
  ASSERT_TRUE(t.file.create());
  ASSERT_TRUE(t.file.open());
  EXPECT_FALSE(t.file.open());
  EXPECT_EQ(errorCode(), 51);
  t.file.close();
  t.file.close();
  EXPECT_EQ(errorCode(), 0);
  EXPECT_FALSE(t.file.setStart(kSuper));
  EXPECT_EQ(errorCode(), 37);
  EXPECT_FALSE(t.add(test::assignment(1, 1)));
  EXPECT_EQ(errorCode(), 37);
  // A closed file reports its count as -1, not 0, so failure is told apart from an empty file.
  EXPECT_EQ(t.file.count(), -1);
  EXPECT_EQ(errorCode(), 37);
}

// A second create on an existing file still returns true. The record added through the first
// handle is still there, so nothing was replaced.
TEST_P(FileLifecycle, CreateNeverReplacesAnExistingFile) {
  TrackIo t(trackPath);
  ASSERT_TRUE(t.file.create());
  ASSERT_TRUE(t.file.open());
  ASSERT_TRUE(t.add(test::assignment(100, 1)));
  t.file.close();
  TrackIo other(trackPath);
  EXPECT_TRUE(other.file.create());
  ASSERT_TRUE(other.file.open());
  EXPECT_EQ(other.file.count(), 1);
}

TEST_F(OnFiles, FilesThatAreNotSqliteGive36AndStayUnchanged) {
  // The cases are an empty file, plain text, 4096 filler bytes, and the 16-byte SQLite header
  // magic padded to 100 bytes with no pages behind it.
  const std::string cases[] = {
      "",
      "Just some text in a file named like a data file.\n",
      std::string(4096, '\xA5'),
      std::string("SQLite format 3\0", 16) + std::string(84, '\0'),  // a header and nothing behind it
  };
  for (const std::string& bytes : cases) {
    test::writeBytes(trackPath, bytes);
    TrackIo t(trackPath);
    EXPECT_FALSE(t.file.open());
    // The byte count is streamed so that a failure names its case.
    EXPECT_EQ(errorCode(), 36) << bytes.size();
    EXPECT_FALSE(t.file.rebuildKeys());
    EXPECT_TRUE(t.file.create());  // exists: left alone
    // Open, rebuildKeys and create together must not have written a single byte.
    EXPECT_EQ(test::readBytes(trackPath), bytes);
  }
}

// On files the case writes a foreign schema into an empty place. On the server there are also
// cases where the engine makes the table first and then the table, its column type or its entry in
// deskwatch_files is changed by hand. All must give 27 and be left as found.
TEST_P(FileLifecycle, DataOfAnotherLayoutUnderOurNameGives27AndStaysUnchanged) {
  struct Case {
    bool oursFirst;  // made by the engine, then changed by hand
    std::string sql;
  };
  const std::vector<Case> cases =
      choice.files()
          ? std::vector<Case>{
                {false, "CREATE TABLE track(pos INTEGER PRIMARY KEY, lan REAL); INSERT INTO track VALUES(1, 2.5);"},
                {false, "PRAGMA journal_mode=WAL; CREATE TABLE notes(a TEXT); INSERT INTO notes VALUES('x');"},
            }
          : std::vector<Case>{
                {false, "CREATE TABLE track(pos int PRIMARY KEY, lan float8); INSERT INTO track VALUES(1, 2.5);"},
                {false, "CREATE VIEW track AS SELECT 1 AS pos"},
                {true, "ALTER TABLE track ALTER COLUMN fixed TYPE text"},
                {true, "UPDATE deskwatch_files SET format = 'Deskwatch record table 0'"},
                {true, "DROP TABLE deskwatch_files"},
            };
  // Each case starts from nothing: the file is deleted, or the schema is dropped and made again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    if (choice.files()) {
      std::remove(trackPath.c_str());
    } else {
      byHand("DROP SCHEMA " + choice.schema() + " CASCADE; CREATE SCHEMA " + choice.schema());
    }
    if (c.oursFirst) {
      TrackIo made(trackPath);
      ASSERT_TRUE(made.file.create());
    }
    byHand(c.sql);
    // Taken after the hand change and before any engine call, so the comparison covers open,
    // rebuildKeys and create.
    const std::string before = stored();
    TrackIo t(trackPath);
    EXPECT_FALSE(t.file.open());
    EXPECT_EQ(errorCode(), 27);
    EXPECT_FALSE(t.file.rebuildKeys());
    EXPECT_EQ(errorCode(), 27);
    EXPECT_TRUE(t.file.create());  // exists: left alone
    EXPECT_EQ(stored(), before);
    // The failed open must leave no WAL side files. This also holds for the case whose file was
    // put into WAL mode by hand.
    if (choice.files()) {
      EXPECT_FALSE(test::fileExists(trackPath + "-wal"));
      EXPECT_FALSE(test::fileExists(trackPath + "-shm"));
    }
  }
}

// A file the engine made with another of its own layouts is refused with 27 just like a foreign
// one.
TEST_F(OnFiles, AnotherFileOfOursUnderThisNameGives27) {
  engine::RecordFile clients(clientsLayout(), trackPath);
  ASSERT_TRUE(clients.create());
  const std::string before = test::readBytes(trackPath);
  TrackIo t(trackPath);
  EXPECT_FALSE(t.file.open());
  EXPECT_EQ(errorCode(), 27);
  EXPECT_EQ(test::readBytes(trackPath), before);
}

// Parameters are the engine and one SQL text that removes an index, or replaces one with an index
// of the same name on another column.
class DroppedIndex : public ::testing::TestWithParam<std::tuple<test::Engine, const char*>> {
 protected:
  test::EngineChoice choice{std::get<0>(GetParam())};
  ScratchDir dir;
  std::string trackPath = dir.file("TRACK.DAT");
};

TEST_P(DroppedIndex, OpenGives46AndRebuildBringsEveryRecordBackInBothKeys) {
  // Returns without checking when test::engineUsable says the chosen engine cannot be used.
  if (!test::engineUsable(choice)) return;
  {
    TrackIo t(trackPath);
    ASSERT_TRUE(t.file.create());
    ASSERT_TRUE(t.file.open());
    // Fifty records. Dates cycle through 13 values, e.g. i = 2 gives 70000 + 14 % 13 = 70001,
    // while DOC numbers fall from 50 to 1, so keys hold repeated values.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.add(test::assignment(70000 + (i * 7) % 13, 50 - i)));
  }
  const std::string sql = std::get<1>(GetParam());
  if (choice.files()) {
    ASSERT_EQ(test::shell("sqlite3 '" + trackPath + "' \"" + sql + "\""), 0);
  } else {
    ASSERT_EQ(choice.sql(sql), "");
  }

  TrackIo t(trackPath);
  EXPECT_FALSE(t.file.open());
  // Code 46 is expected even when an index of that name exists but is built on another column.
  EXPECT_EQ(errorCode(), 46);
  EXPECT_EQ(errorText(), "KEY FILE MUST BE REBUILT");
  ASSERT_TRUE(t.file.rebuildKeys()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  // Each of the three keys must walk all 50 records after the rebuild.
  EXPECT_EQ(t.positionsInOrder(kSuper).size(), 50u);
  EXPECT_EQ(t.positionsInOrder(kDoc).size(), 50u);
  EXPECT_EQ(t.positionsInOrder(2).size(), 50u);
}

INSTANTIATE_TEST_SUITE_P(ByHand, DroppedIndex,
                         ::testing::Combine(::testing::Values(test::Engine::Files, test::Engine::Database),
                                            ::testing::Values("DROP INDEX track_super_key", "DROP INDEX track_fixed_super_key",
                                                              "DROP INDEX track_doc_key; CREATE INDEX track_doc_key ON track(date)")));

// The index disappears while this handle is open. The two engines notice it at different points,
// but after rebuildKeys both read by kDoc again and a new handle opens.
TEST_P(FileLifecycle, AnIndexDroppedWhileOpenIsNoticedAndRebuilt) {
  TrackIo t(trackPath);
  ASSERT_TRUE(t.file.create());
  ASSERT_TRUE(t.file.open());
  ASSERT_TRUE(t.add(test::assignment(1, 1)));
  byHand("DROP INDEX track_doc_key");
  t.file.setStart(kDoc);
  if (choice.files()) {
    // The file engine names its index in every search: the step fails.
    EXPECT_FALSE(t.next());
    EXPECT_EQ(errorCode(), 46);
  } else {
    // The server plans around a missing index: reading goes on, in order,
    // and the next open asks for the rebuild.
    EXPECT_TRUE(t.next()) << errorText();
    TrackIo other(trackPath);
    EXPECT_FALSE(other.file.open());
    EXPECT_EQ(errorCode(), 46);
  }
  // Called on the handle that is still open, without reopening it.
  ASSERT_TRUE(t.file.rebuildKeys());
  t.file.setStart(kDoc);
  EXPECT_TRUE(t.next()) << errorText();
  TrackIo other(trackPath);
  EXPECT_TRUE(other.file.open()) << errorText();
}

// Runs `body` in a child process that cannot write to `dir` (as root, the
// child gives up its rights first) and returns the error code it met.
template <class F>
int codeInReadOnlyDirectory(const std::string& dir, F&& body) {
  // The directory becomes read and search only. It is set before the fork so that the child sees
  // it.
  chmod(dir.c_str(), 0555);
  const pid_t pid = fork();
  if (pid == 0) {
    // Root ignores file modes, so the child takes uid and gid 65534. setgid comes first because it
    // would be refused once setuid has given up root. If either fails, the child exits with 200.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
    // The error code becomes the exit status, so only 0 to 255 can be reported.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Write rights are restored so the scratch directory can be removed.
  chmod(dir.c_str(), 0700);
  // A child that did not exit normally reports as 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST_F(OnFiles, ADirectoryThatCannotBeWrittenGivesAnErrorCode) {
  // Create in it: access denied.
  const int created = codeInReadOnlyDirectory(dir.path(), [&] {
    engine::RecordFile f(trackLayout(), trackPath);
    return f.create() ? 0 : errorCode();
  });
  EXPECT_EQ(created, 5);
  // A failed create leaves no partial file behind.
  EXPECT_FALSE(test::fileExists(trackPath));

  // An existing file in it: the shared-memory file cannot be made: an
  // error, not a crash.
  {
    TrackIo t(trackPath);
    ASSERT_TRUE(t.file.create());
  }
  // The file itself is writable by anyone, so only the directory blocks the side file that open
  // needs.
  chmod(trackPath.c_str(), 0666);
  const int opened = codeInReadOnlyDirectory(dir.path(), [&] {
    engine::RecordFile f(trackLayout(), trackPath);
    return f.open() ? 0 : errorCode();
  });
  EXPECT_NE(opened, 0);
  // Below 100 rules out 200 (rights not dropped) and 255 (the child crashed), so a real error code
  // was returned.
  EXPECT_LT(opened, 100);
}

DESK_ON_BOTH_ENGINES(FileLifecycle);

}  // namespace
}  // namespace dw
