// Searching assignments by words: what matches, and the index staying right
// through every way the file changes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "platform/engine/sqlite/search_index.h"
#include "platform/error.h"
#include "tests/engine/open_track.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/trigram_table_check.h"
#include "tests/support/server_sql.h"

namespace dw::test {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

struct Fixture {
  double doc;
  const char* client;
  const char* reassign;
  const char* problem;
  const char* comment1;
  const char* comment4;
  const char* memo;
};

// 0x82 is e acute, 0x90 E acute, 0xE0 alpha (a byte a UTF-8 reader takes as
// the start of a sequence that swallows the e acute after it).
const Fixture kDesk[] = {
    {101, "SMITH", "", "Printer jams on tray 2", "", "", "Replaced the roller"},
    {102, "JONES", "KAREN", "Network down", "Rebooted the switch", "", ""},
    {103, "BROWN", "", "printer offline", "", "", "Menu of the caf\x82\r\nxylophone"},
    {104, "GREEN", "", "Paper jam in printer", "", "toner low", ""},
    {105, "PRINTWORKS", "", "Email bounce", "", "", "Saved in C:\\202\\OLD"},
    {106, "WHITE", "", "Network printer jams", "", "", "Greek \xE0\x82 mark"},
};

void addDesk(TrackIo& t) {
  for (const Fixture& f : kDesk) {
    TrackRecord r = assignment(45000 + f.doc, f.doc);
    r.CLIENT_LN = f.client;
    r.REASSIGN = f.reassign;
    r.PROBLEM = f.problem;
    r.COMMENT1 = f.comment1;
    r.COMMENT4 = f.comment4;
    ASSERT_TRUE(t.add(r, f.memo)) << errorText();
  }
}

std::vector<double> docsMatching(TrackIo& t, const std::string& words) {
  std::vector<double> docs;
  const auto filter = engine::RowFilter().containing(words);
  t.file.setStart(kDoc);
  while (t.next(filter)) docs.push_back(t.rec.DOC_NUMBER);
  EXPECT_EQ(errorCode(), 33) << words << ": " << errorText();
  EXPECT_EQ(t.file.count(filter), static_cast<std::int64_t>(docs.size())) << words;
  return docs;
}

using Docs = std::vector<double>;

class Search : public OpenTrackTest {
 protected:
  void SetUp() override {
    OpenTrackTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    addDesk(t);
  }
  // Runs SQL on the file as the sqlite3 tool would (its own connection).
  void toolSql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("TRACK.DAT").c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }
  // Takes the search index away (and runs `then`) outside the programs, as
  // a file or table from before the index has it.
  void dropIndexOutside(const std::string& then = "") {
    if (choice.files()) {
      toolSql("DROP TRIGGER track_search_added; DROP TRIGGER track_search_removed; DROP TRIGGER track_search_changed;"
              "DROP TABLE track_search; DROP VIEW track_search_text; DROP TABLE track_search_pending;" + then);
    } else {
      ASSERT_EQ(choice.sql("DROP INDEX track_search;" + then), "");
    }
  }
  // The search index is there as the engine makes it.
  bool indexIsOurs() {
    if (choice.files()) {
      sqlite3* db = nullptr;
      if (sqlite3_open(dir.file("TRACK.DAT").c_str(), &db) != SQLITE_OK) return false;
      int rc = SQLITE_OK;
      const int state = engine::checkSearchIndex(db, trackLayout(), rc);
      sqlite3_close(db);
      return state == 0;
    }
    std::string state;
    EXPECT_EQ(serverSql(choice.conninfo(),
                        "SELECT (am.amname = 'gin' AND oc.opcname = 'gin_trgm_ops' AND i.indisvalid)::text || ':' || "
                        "coalesce(obj_description(i.indexrelid, 'pg_class'), '') FROM pg_index i "
                        "JOIN pg_class ic ON ic.oid = i.indexrelid JOIN pg_am am ON am.oid = ic.relam "
                        "JOIN pg_opclass oc ON oc.oid = i.indclass[0] "
                        "WHERE i.indexrelid = to_regclass('track_search') AND i.indrelid = to_regclass('track')",
                        &state),
              "");
    return state == "true:Deskwatch search index 1";
  }
};

TEST_P(Search, WordsMatchAsPartsOfWordsInAnyFieldAndOrder) {
  const struct {
    const char* words;
    Docs docs;
  } cases[] = {
      {"printer", {101, 103, 104, 106}},
      {"PRINT", {101, 103, 104, 105, 106}},             // part of a word, the customer too
      {"nEtWoRk", {102, 106}},                           // case
      {"jams printer", {101, 106}},                      // every word, any order
      {"\"printer jams\"", {101, 106}},                  // a phrase as typed
      {"\"jams printer\"", {}},                          // ... and in its order
      {"\"jones karen\"", {}},                           // never across two fields
      {"jones switch", {102}},                           // words in different fields
      {"karen", {102}},                                  // reassigned to
      {"toner", {104}},                                  // the last solution line
      {"xylophone", {103}},                              // only in the explanation
      {"caf\x82", {103}},                                // code page 437 letters
      {"CAF\x82", {103}},
      {"caf\x90", {}},                                   // E acute is not e acute
      {"\xE0\x82", {106}},                               // alpha, e acute
      {"\x82", {103, 106}},
      {"202", {105}},                                    // digits, where e acute is kept as \202
      {"\\202", {105}},                                // a backslash
      {":\\202\\old", {105}},
      {"2", {101, 105}},                                 // shorter than the index's trigrams
      {"on 2", {101}},
      {"jam on", {101, 104}},                           // "on" in "toner"
      {"zebra", {}},
      {"printer zebra", {}},
      {"  printer   \"network\"  ", {106}},
  };
  for (const auto& c : cases) EXPECT_EQ(docsMatching(t, c.words), c.docs) << "searching for [" << c.words << "]";
}

TEST_P(Search, MatchesWalkBothWaysAndMixWithOtherConditions) {
  std::vector<engine::RecPos> forward = t.positionsInOrder(kSuper, engine::RowFilter().containing("printer"));
  std::vector<engine::RecPos> backward = t.positionsBackward(kSuper, engine::RowFilter().containing("printer"));
  EXPECT_EQ(forward, (std::vector<engine::RecPos>{1, 3, 4, 6}));
  EXPECT_EQ(backward, (std::vector<engine::RecPos>{6, 4, 3, 1}));
  t.file.setReadAhead(true, 2);
  EXPECT_EQ(t.positionsBackward(kSuper, engine::RowFilter().containing("printer")), backward);
  t.file.setReadAhead(false);
  ASSERT_TRUE(t.get(3));
  t.rec.FIXED = "YES";
  ASSERT_TRUE(t.put(t.rec, "Menu of the caf\x82\r\nxylophone"));
  EXPECT_EQ(t.positionsInOrder(kSuper, engine::RowFilter().equal(kFixedField, "NO").containing("printer")),
            (std::vector<engine::RecPos>{1, 4, 6}));
}

TEST_P(Search, ACommonWordWalksInKeyOrderAndCountsStopWhereAsked) {
  // More matches than the index hands over for sorting: the walk goes along
  // the key's index instead, and must give the same records.
  constexpr int kMany = 4100;
  ASSERT_TRUE(t.file.beginBatch());
  for (int i = 0; i < kMany; ++i) {
    TrackRecord r = assignment(46000 + (i * 37) % 500, 1000 + i);
    r.PROBLEM = i % 1000 == 7 ? "common and rare" : "common trouble";
    ASSERT_TRUE(t.add(r));
  }
  ASSERT_TRUE(t.file.commitBatch());
  // The server's statistics then tell it that the word is common.
  if (!choice.files()) {
    ASSERT_EQ(choice.sql("ANALYZE track"), "");
  }
  const auto common = engine::RowFilter().containing("COMMON");
  EXPECT_EQ(t.file.count(common), kMany);
  EXPECT_EQ(t.file.count(common, 10), 10);
  EXPECT_EQ(t.file.count(engine::RowFilter().containing("common rare"), 3), 3);
  EXPECT_EQ(t.file.count(engine::RowFilter().containing("common rare")), 5);

  // The same order as the key without a filter, minus the six of the desk.
  std::vector<engine::RecPos> all = t.positionsInOrder(kSuper);
  std::erase_if(all, [](engine::RecPos p) { return p <= 6; });
  t.file.setReadAhead(true, 7);
  EXPECT_EQ(t.positionsInOrder(kSuper, common), all);
  std::reverse(all.begin(), all.end());
  EXPECT_EQ(t.positionsBackward(kSuper, common), all);
  t.file.setReadAhead(false);
  EXPECT_EQ(docsMatching(t, "rare common"), (Docs{1007, 2007, 3007, 4007, 5007}));
}

TEST_P(Search, TheIndexFollowsChangesDeletesAndRebuilds) {
  ASSERT_TRUE(t.get(2));
  t.rec.PROBLEM = "Disk full";
  ASSERT_TRUE(t.put(t.rec, "network cable checked"));
  EXPECT_EQ(docsMatching(t, "network"), (Docs{102, 106}));
  EXPECT_EQ(docsMatching(t, "disk cable"), (Docs{102}));
  ASSERT_TRUE(t.get(6));
  ASSERT_TRUE(t.file.remove());
  EXPECT_EQ(docsMatching(t, "network"), (Docs{102}));
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{101, 103, 104}));
  ASSERT_TRUE(t.file.rebuildKeys()) << errorText();
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{101, 103, 104}));
  ASSERT_TRUE(t.add(assignment(46000, 107)));  // "Printer jams"
  EXPECT_EQ(docsMatching(t, "printer jams"), (Docs{101, 107}));
  ASSERT_TRUE(t.file.removeAll());
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{}));
}

// The files engine notes the records written and puts them in its trigram
// table a hundred or so at a time: searches are right before and after, the
// trigram table then agrees with the records exactly (what it had for a
// record changed twice, or deleted, is taken out), and a record whose text
// holds a zero byte (where the trigram table stops reading) is found by
// the words after it too.
TEST_P(Search, RecordsWrittenAreFoundBeforeAndAfterTheyGoIntoTheTrigramTable) {
  if (!choice.files()) GTEST_SKIP() << "the files engine's own bookkeeping";
  EXPECT_EQ(foldAndCheckTrigramTable(dir.file("TRACK.DAT"), true), 0);
  ASSERT_TRUE(t.get(2));
  t.rec.PROBLEM = "Disk full";
  ASSERT_TRUE(t.put(t.rec, "nul\0 here\0 then toaster"s));
  ASSERT_TRUE(t.get(2));
  t.rec.PROBLEM = std::string_view("Disk \0full"sv);
  ASSERT_TRUE(t.put(t.rec, "nul\0 here\0 then toaster"s));
  ASSERT_TRUE(t.get(4));
  ASSERT_TRUE(t.file.remove());
  ASSERT_TRUE(t.add(assignment(46000, 107)));  // "Printer jams"
  const struct {
    const char* words;
    Docs docs;
  } cases[] = {
      {"toaster", {102}}, {"full toaster", {102}}, {"network", {106}}, {"printer", {101, 103, 106, 107}}, {"toner", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(docsMatching(t, c.words), c.docs) << "before, [" << c.words << "]";
  EXPECT_EQ(foldAndCheckTrigramTable(dir.file("TRACK.DAT"), true), 1);  // 102, with its zero bytes
  for (const auto& c : cases) EXPECT_EQ(docsMatching(t, c.words), c.docs) << "after, [" << c.words << "]";
  // Changed again, the kept record is folded in afresh.
  ASSERT_TRUE(t.get(2));
  ASSERT_TRUE(t.put(t.rec, "no longer"));
  EXPECT_EQ(docsMatching(t, "toaster"), (Docs{}));
  EXPECT_EQ(docsMatching(t, "longer"), (Docs{102}));
  EXPECT_EQ(foldAndCheckTrigramTable(dir.file("TRACK.DAT"), true), 1);
  EXPECT_EQ(docsMatching(t, "longer full"), (Docs{102}));
  // Saves one at a time fold on their own once enough are noticed.
  for (int i = 0; i < static_cast<int>(engine::kFoldNoticed); ++i) ASSERT_TRUE(t.add(assignment(46001, 200 + i)));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.file("TRACK.DAT").c_str(), &db), SQLITE_OK);
  std::int64_t noticed = -1;
  EXPECT_EQ(engine::noticedRecords(db, trackLayout(), noticed), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_LT(noticed, engine::kFoldNoticed);
  EXPECT_EQ(t.file.count(engine::RowFilter().containing("jams")), engine::kFoldNoticed + 3);
  EXPECT_EQ(foldAndCheckTrigramTable(dir.file("TRACK.DAT"), true), 1);
  // Many written by hand are folded in by the next opening.
  t.file.close();
  toolSql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
          "INSERT INTO track (DOC_NUMBER, PROBLEM) SELECT 500 + i, 'imported kettle' FROM n");
  ASSERT_TRUE(t.file.open()) << errorText();
  ASSERT_EQ(sqlite3_open(dir.file("TRACK.DAT").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(engine::noticedRecords(db, trackLayout(), noticed), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(noticed, 0);
  EXPECT_EQ(t.file.count(engine::RowFilter().containing("kettle")), 200);
}

// A file whose index an earlier version made (its triggers fed the
// trigram table directly) gets today's on first open, made afresh.
TEST_P(Search, AnIndexAnEarlierVersionMadeIsMadeAfreshOnFirstOpen) {
  if (!choice.files()) GTEST_SKIP() << "the files engine's own index";
  t.file.close();
  std::string earlier;
  for (const engine::SearchObject& o : engine::searchIndexObjects(trackLayout(), 1)) earlier += o.sql + ";";
  dropIndexOutside(earlier + "INSERT INTO track_search (track_search) VALUES ('rebuild');"
                             "UPDATE track SET PROBLEM = 'Keyboard sticky' WHERE DOC_NUMBER = 101;");
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_TRUE(indexIsOurs());
  EXPECT_EQ(docsMatching(t, "keyboard"), (Docs{101}));
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{103, 104, 106}));
  EXPECT_EQ(foldAndCheckTrigramTable(dir.file("TRACK.DAT"), true), 0);
}

TEST_P(Search, EditsMadeByHandStayIndexed) {
  t.file.close();
  if (choice.files()) {
    toolSql("UPDATE track SET PROBLEM = 'Keyboard sticky' WHERE DOC_NUMBER = 101; DELETE FROM track WHERE DOC_NUMBER = 106;"
            "INSERT INTO track (DOC_NUMBER, PROBLEM) VALUES (108, 'keyboard missing')");
  } else {
    ASSERT_EQ(choice.sql("UPDATE track SET problem = convert_to('Keyboard sticky', 'LATIN1') WHERE doc_number = 101;"
                         "DELETE FROM track WHERE doc_number = 106;"
                         "INSERT INTO track (doc_number, problem) VALUES (108, convert_to('keyboard missing', 'LATIN1'))"),
              "");
  }
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(docsMatching(t, "keyboard"), (Docs{101, 108}));
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{103, 104}));
}

TEST_P(Search, AFileFromBeforeTheIndexGetsItOnFirstOpenAndAForeignOneNeedsRebuilding) {
  t.file.close();
  if (choice.files()) {
    dropIndexOutside("UPDATE track SET PROBLEM = 'Keyboard sticky' WHERE DOC_NUMBER = 101");
  } else {
    dropIndexOutside("UPDATE track SET problem = convert_to('Keyboard sticky', 'LATIN1') WHERE doc_number = 101");
  }
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_TRUE(indexIsOurs());
  EXPECT_EQ(docsMatching(t, "keyboard"), (Docs{101}));
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{103, 104, 106}));

  // An index under our name that is not the one we make is not ours to trust.
  t.file.close();
  if (choice.files()) {
    toolSql("DROP TRIGGER track_search_changed;"
            "CREATE TRIGGER track_search_changed AFTER UPDATE ON track BEGIN SELECT 1; END");
  } else {
    ASSERT_EQ(choice.sql("DROP INDEX track_search; CREATE INDEX track_search ON track (doc_number)"), "");
  }
  EXPECT_FALSE(t.file.open());
  EXPECT_EQ(errorCode(), 46);
  ASSERT_TRUE(t.file.rebuildKeys()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_TRUE(indexIsOurs());
  EXPECT_EQ(docsMatching(t, "printer"), (Docs{103, 104, 106}));
}

TEST_P(Search, ALargeFileFromBeforeTheIndexTellsHowFarItsIndexingIs) {
  ASSERT_TRUE(t.file.beginBatch());
  for (int i = 0; i < 25000; ++i) ASSERT_TRUE(t.add(assignment(46000, 200 + i)));
  ASSERT_TRUE(t.file.commitBatch());
  t.file.close();
  dropIndexOutside();
  std::vector<int> told;
  engine::setIndexProgress([&](const std::string& file, int percent) {
    EXPECT_EQ(file, t.file.path());
    told.push_back(percent);
  });
  const bool opened = t.file.open();
  engine::setIndexProgress({});
  ASSERT_TRUE(opened) << errorText();
  // The files engine fills its index stretches of 10,000 positions (of
  // 25,006) at a time; the server builds its index in one statement.
  const std::vector<int> expected = choice.files() ? std::vector<int>{39, 79, 100, -1} : std::vector<int>{0, -1};
  EXPECT_EQ(told, expected);
  EXPECT_EQ(t.file.count(engine::RowFilter().containing("jams")), 25000 + 2);
  // Opened again, the index is there: nothing to tell.
  t.file.close();
  engine::setIndexProgress([&](const std::string&, int percent) { told.push_back(percent); });
  ASSERT_TRUE(t.file.open());
  engine::setIndexProgress({});
  EXPECT_EQ(told.size(), expected.size());
}

DESK_ON_BOTH_ENGINES(Search);

// A database where the station's role may not add extensions, as a
// database owner who has not put pg_trgm in leaves it: the table goes
// without its search index, the station says so, and searches find the
// same records by reading them all. Once the role may add it, the next
// opening makes pg_trgm and the index. The same for a table the role may
// not index.
TEST(SearchOnAServer, WithoutTheIndexSearchesReadEveryRecordUntilItCanBeMade) {
  const Cluster cluster = Cluster::find();
  if (cluster.conninfo.empty()) {
    if (cluster.required) FAIL() << cluster.problem;
    GTEST_SKIP() << cluster.problem;
  }
  const std::string name = "nt" + std::to_string(::getpid());
  const std::string owner = cluster.conninfo + " dbname=" + name;
  ASSERT_EQ(serverSql(cluster.conninfo, "CREATE ROLE " + name + " LOGIN"), "");
  struct Cleanup {
    std::string admin, name;
    ~Cleanup() {
      ::unsetenv(engine::kDatabaseVariable);
      engine::setEngineNote({});
      serverSql(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
      serverSql(admin, "DROP ROLE IF EXISTS " + name);
    }
  } cleanup{cluster.conninfo, name};
  ASSERT_EQ(serverSql(cluster.conninfo, "CREATE DATABASE " + name), "");
  ASSERT_EQ(serverSql(owner, "CREATE SCHEMA site AUTHORIZATION " + name), "");
  const std::string station = owner + " user=" + name + " options='-c search_path=site'";
  ::setenv(engine::kDatabaseVariable, station.c_str(), 1);
  std::vector<std::string> notes;
  engine::setEngineNote([&](const std::string&, const std::string& text) { notes.push_back(text); });
  auto indexThere = [&] {
    std::string there;
    EXPECT_EQ(serverSql(station, "SELECT (to_regclass('track_search') IS NOT NULL)::text", &there), "");
    return there == "true";
  };

  ScratchDir dir;
  TrackIo t(dir.file("TRACK.DAT"));
  ASSERT_TRUE(t.file.create()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  addDesk(t);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("TRACK is searched without an index: the database lacks pg_trgm ("), std::string::npos) << notes[0];
  EXPECT_FALSE(indexThere());
  EXPECT_EQ(docsMatching(t, "jams printer"), (Docs{101, 106}));
  EXPECT_EQ(docsMatching(t, "CAF\x82"), (Docs{103}));
  EXPECT_EQ(docsMatching(t, "xylophone"), (Docs{103}));
  t.file.close();

  ASSERT_EQ(serverSql(owner, "GRANT CREATE ON DATABASE " + name + " TO " + name), "");
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_TRUE(indexThere());
  EXPECT_EQ(docsMatching(t, "jams printer"), (Docs{101, 106}));
  EXPECT_EQ(docsMatching(t, "CAF\x82"), (Docs{103}));
  EXPECT_EQ(docsMatching(t, "xylophone"), (Docs{103}));
  t.file.close();

  // A table of another role's, from before the index: the station may use
  // it but not index it, and works on without the index.
  ASSERT_EQ(serverSql(owner, "DROP INDEX site.track_search; ALTER TABLE site.track OWNER TO CURRENT_USER;"
                             "GRANT ALL ON site.track TO " + name),
            "");
  ASSERT_TRUE(t.file.open()) << errorText();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[1].find("TRACK is searched without an index: it could not be made ("), std::string::npos) << notes[1];
  EXPECT_FALSE(indexThere());
  EXPECT_EQ(docsMatching(t, "jams printer"), (Docs{101, 106}));
  ASSERT_TRUE(t.add(assignment(46000, 107)));  // "Printer jams"
  EXPECT_EQ(docsMatching(t, "jams printer"), (Docs{101, 106, 107}));
  t.file.close();
}

}  // namespace
}  // namespace dw::test
