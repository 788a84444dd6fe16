// The history of TRACK: every add, put and remove leaves one entry in the
// same transaction, none for a put that changed nothing, on both engines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "records/history_record.h"
#include "tests/engine/open_track.h"

namespace dw {
namespace {

using test::assignment;
using test::TrackIo;

// One history entry as read back: the decoded record, the raw memo buffer and its position.
struct Entry {
  HistoryRecord rec;
  std::string memo;
  engine::RecPos pos;
};

// Every entry in the order of the DOC key (equal DOC numbers: commit order).
std::vector<Entry> entries(const std::string& path) {
  // History is opened through its own layout on the same path as TRACK.
  engine::RecordFile h(historyLayout(), path);
  EXPECT_TRUE(h.open()) << errorText();
  std::vector<Entry> out;
  HistoryRecord::Image img{};
  // Blank-filled to full size. next writes the memo into this buffer, and it is copied after each
  // step.
  std::string memo(kHistoryMemoSize, ' ');
  // Key 0 orders by DOC; entries with equal DOC come in commit order.
  h.setStart(0);
  while (h.next(img, {reinterpret_cast<std::uint8_t*>(memo.data()), memo.size()})) {
    Entry e;
    e.rec.decode(img);
    e.memo = memo;
    e.pos = h.position();
    out.push_back(e);
  }
  // The walk must stop at end of file (33), not at some other error.
  EXPECT_EQ(errorCode(), 33) << errorText();
  return out;
}

// Removes trailing blanks only; leading blanks stay.
std::string trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

class History : public test::OpenTrackTest {
 protected:
  void SetUp() override {
    // The station is set before the base SetUp, so every entry this test writes carries alice and
    // desk-7.
    engine::setStation({"alice", "desk-7"});
    test::OpenTrackTest::SetUp();
  }
  // Cleared again so that later tests start with a blank station.
  void TearDown() override { engine::setStation({}); }
  std::string path() { return dir.file("TRACK.DAT"); }
  // SQL on the data file itself: its own connection, or the test's schema.
  void dataSql(const std::string& files, const std::string& database) {
    if (!choice.files()) {
      EXPECT_EQ(choice.sql(database), "");
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    // The sqlite3 error message, if any, is shown with the failure.
    EXPECT_EQ(sqlite3_exec(db, files.c_str(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(db);
  }
};

TEST_P(History, EachSaveLeavesTheEntryItMust) {
  TrackRecord r = assignment(45000, 17);
  ASSERT_TRUE(t.add(r, "First words")) << errorText();
  const engine::RecPos pos = t.file.position();
  {
    const auto e = entries(path());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].rec.ACTION, "ADDED");
    EXPECT_EQ(e[0].rec.DOC_NUMBER, 17);
    EXPECT_EQ(e[0].rec.USER, "alice");
    EXPECT_EQ(e[0].rec.HOST, "desk-7");
    // The database role on the server, blank on files.
    EXPECT_EQ(e[0].rec.ROLE.isBlank(), choice.files());
    // Only the form is checked: 19 characters with '-' at index 4, not the time itself.
    EXPECT_EQ(e[0].rec.STAMP.size(), 19u);
    EXPECT_EQ(e[0].rec.STAMP[4], '-');
    // An add lists every field that differs from a blank record.
    EXPECT_EQ(e[0].rec.CHANGED, "Date, DOC No., Customer, Problem, Fixed, Explanation");
    EXPECT_EQ(e[0].rec.BEFORE.image(), TrackRecord{}.image());
    EXPECT_EQ(e[0].rec.AFTER.image(), r.image());
    // The memo holds two halves of kTrackMemoSize each: the explanation before the save, then
    // after it. For an add the first half is blank.
    EXPECT_EQ(trimmed(e[0].memo.substr(0, kTrackMemoSize)), "");
    EXPECT_EQ(trimmed(e[0].memo.substr(kTrackMemoSize)), "First words");
  }

  // `changed` is the expected CHANGED text, and empty means the save must leave no entry.
  struct Save {
    const char* what;
    std::function<void(TrackRecord&)> change;
    std::string memo;
    std::string changed;  // empty: no entry
  };
  // The saves build on each other: each starts from the record and memo the one before it stored.
  // "nothing" repeats both exactly. "explanation" changes only the memo. The "every field" list is
  // longer than the column and is cut with "...". Its unchanged DOC 17 is not listed.
  const std::vector<Save> saves = {
      {"priority", [](TrackRecord& x) { x.PRIORITY = 3; }, "First words", "Priority"},
      {"nothing", [](TrackRecord&) {}, "First words", ""},
      {"explanation", [](TrackRecord&) {}, "Other words", "Explanation"},
      {"second problem line", [](TrackRecord& x) { x.PROBLEM2 = "and smokes"; }, "Other words", "Problem"},
      {"two solution lines", [](TrackRecord& x) { x.COMMENT1 = "Cleaned"; x.COMMENT4 = "Done"; }, "Other words", "Solution"},
      {"closing",
       [](TrackRecord& x) {
         x.FIXED = "YES";
         x.DATE_FIX = 45002;
         x.TOTAL_TIME = 30;
       },
       "Other words", "Fixed, Date Fixed, Minutes"},
      {"every field",
       [](TrackRecord& x) {
         x.DATE = 45001;
         x.PRIORITY = 1;
         x.LAN = 4;
         x.DOC_NUMBER = 17;
         x.CLIENT_LN = "JONES";
         x.TR_CODE = 12;
         x.PROBLEM = "Screen";
         x.REASSIGN = "BOB";
         x.FIXED = "NO";
         x.DATE_FIX = 0;
         x.TOTAL_TIME = 5;
         x.COMMENT2 = "x";
       },
       "",
       "Date, Priority, LAN, Customer, TR Code, Problem, Reassigned To, Fixed, Date F..."},
  };
  std::string memo = "First words";
  for (const Save& s : saves) {
    SCOPED_TRACE(s.what);
    const std::size_t before = entries(path()).size();
    TrackRecord changed = r;
    s.change(changed);
    // Reads the stored version first so that the put replaces it.
    ASSERT_TRUE(t.get(pos));
    ASSERT_TRUE(t.put(changed, s.memo)) << errorText();
    const auto e = entries(path());
    if (s.changed.empty()) {
      EXPECT_EQ(e.size(), before);
    } else {
      ASSERT_EQ(e.size(), before + 1);
      const Entry& last = e.back();
      EXPECT_EQ(last.rec.ACTION, "CHANGED");
      EXPECT_EQ(trimmed(last.rec.CHANGED.view()), s.changed);
      EXPECT_EQ(last.rec.BEFORE.image(), r.image());
      EXPECT_EQ(last.rec.AFTER.image(), changed.image());
      EXPECT_EQ(trimmed(last.memo.substr(0, kTrackMemoSize)), memo);
      EXPECT_EQ(trimmed(last.memo.substr(kTrackMemoSize)), s.memo);
      // All entries share DOC 17 and sort by commit, so a later save must hold a larger position.
      EXPECT_GT(last.pos, e[e.size() - 2].pos);
    }
    r = changed;
    memo = s.memo;
  }

  ASSERT_TRUE(t.get(pos));
  // A remove is expected to leave a DELETED entry with the last version as BEFORE and a blank
  // AFTER.
  ASSERT_TRUE(t.file.remove()) << errorText();
  const auto e = entries(path());
  const Entry& last = e.back();
  EXPECT_EQ(last.rec.ACTION, "DELETED");
  EXPECT_EQ(last.rec.DOC_NUMBER, 17);
  EXPECT_EQ(last.rec.BEFORE.image(), r.image());
  EXPECT_EQ(last.rec.AFTER.image(), TrackRecord{}.image());
}

// What a version takes in the file: each explanation without its blanks,
// in a column of its own; read back, the memo is the two blank-filled
// halves again.
TEST_P(History, AVersionStoresEachExplanationWithoutItsBlanks) {
  TrackRecord r = assignment(45000, 3);
  ASSERT_TRUE(t.add(r, "Before"));
  r.PRIORITY = 2;
  ASSERT_TRUE(t.put(r, "After it")) << errorText();
  std::vector<std::pair<int, int>> lengths;
  // memo holds the explanation before the save and memo_after the one after it, both stored
  // without trailing blanks.
  const char* query = "SELECT length(memo), length(memo_after) FROM history ORDER BY pos";
  if (choice.files()) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, query, -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) lengths.emplace_back(sqlite3_column_int(st, 0), sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
  } else {
    const std::string rows = test::serverText(choice.conninfo(), query);
    int a = 0, b = 0, used = 0;
    // The server text is read as tab-separated line pairs. %n counts the characters used so the
    // scan moves on, and parsing stops at the first line without two numbers.
    for (const char* at = rows.c_str(); std::sscanf(at, "%d\t%d\n%n", &a, &b, &used) == 2; at += used)
      lengths.emplace_back(a, b);
    EXPECT_FALSE(rows.empty());
  }
  // The add gives {0, 6}: no earlier text, then "Before". The put gives {6, 8}: "Before", then
  // "After it".
  EXPECT_EQ(lengths, (std::vector<std::pair<int, int>>{{0, 6}, {6, 8}}));
  const auto e = entries(path());
  ASSERT_EQ(e.size(), 2u);
  // Read back, each half is blank-filled to kTrackMemoSize again.
  EXPECT_EQ(e[1].memo, std::string("Before") + std::string(kTrackMemoSize - 6, ' ') + "After it" +
                           std::string(kTrackMemoSize - 8, ' '));
}

TEST_P(History, ProgramsCannotWriteIt) {
  ASSERT_TRUE(t.add(assignment(45000, 1)));
  engine::RecordFile h(historyLayout(), path());
  ASSERT_TRUE(h.open()) << errorText();
  HistoryRecord::Image img{};
  std::string memo(kHistoryMemoSize, ' ');
  const engine::RecordFile::MemoView m{reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()};
  h.setStart(0);
  // An empty memo view, since the memo is not needed here.
  ASSERT_TRUE(h.next(img, {}));
  // Every write through the history layout fails with code 5. removeAll and hold are only checked
  // for failure.
  EXPECT_FALSE(h.add(img, m));
  EXPECT_EQ(errorCode(), 5);
  EXPECT_FALSE(h.put(img, m));
  EXPECT_EQ(errorCode(), 5);
  EXPECT_FALSE(h.remove());
  EXPECT_EQ(errorCode(), 5);
  EXPECT_FALSE(h.removeAll());
  EXPECT_FALSE(h.hold());
  EXPECT_EQ(entries(path()).size(), 1u);
}

TEST_P(History, AFileFromBeforeTheHistoryGainsItOnFirstOpen) {
  ASSERT_TRUE(t.add(assignment(45000, 1)));
  t.file.close();
  // Drops the table, and on the server its row in deskwatch_files too, so the file looks like one
  // made before history existed.
  dataSql("DROP TABLE history", "DROP TABLE history; DELETE FROM deskwatch_files WHERE file = 'HISTORY'");
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_TRUE(entries(path()).empty());
  ASSERT_TRUE(t.add(assignment(45000, 2)));
  const auto e = entries(path());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].rec.DOC_NUMBER, 2);
  // A missing index of it is a key to rebuild, as for the file's own.
  t.file.close();
  // History's own index counts as a key to rebuild: open gives 46 until rebuildKeys runs.
  dataSql("DROP INDEX history_stamp_key", "DROP INDEX history_stamp_key");
  EXPECT_FALSE(t.file.open());
  EXPECT_EQ(errorCode(), 46);
  ASSERT_TRUE(t.file.rebuildKeys()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(entries(path()).size(), 1u);
}

TEST_P(History, SwitchedOffWritesNone) {
  engine::setHistoryWrites(false);
  const bool ok = t.add(assignment(45000, 1));
  // Switched back on before the assertion, so that a failing add cannot leave history writes off
  // for later tests.
  engine::setHistoryWrites(true);
  ASSERT_TRUE(ok) << errorText();
  EXPECT_TRUE(entries(path()).empty());
}

// A station killed after its record was written and before its entry was:
// neither is left.
bool killingEntry(const engine::HistoryChange&, std::vector<std::uint8_t>&, std::vector<std::uint8_t>&) {
  ::kill(::getpid(), SIGKILL);
  // SIGKILL ends the process at once, so this return is never reached and no destructor or
  // rollback code in the process runs.
  return false;
}

TEST_P(History, StationKilledMidSaveLeavesNeitherChangeNorEntry) {
  TrackRecord r = assignment(45000, 5);
  ASSERT_TRUE(t.add(r));
  const engine::RecPos pos = t.file.position();
  t.file.close();

  // Static, so the layout and the history description it points to stay valid for the whole run.
  // The copy of trackLayout gets the killing entry builder in place of its own.
  static engine::FileLayout killing = trackLayout();
  static const engine::HistoryDesc dying{&historyLayout(), &killingEntry};
  killing.history = &dying;
  // The kill is tried once outside a hold and once inside one.
  for (const bool held : {false, true}) {
    const pid_t child = ::fork();
    if (child == 0) {
      engine::RecordFile f(killing, path());
      TrackRecord::Image img{};
      if (!f.open() || !f.getByPosition(pos, img, {})) _exit(3);
      if (held && !f.hold()) _exit(4);
      TrackRecord x = r;
      x.PRIORITY = 9;
      img = x.image();
      f.put(img, {});
      _exit(5);
    }
    // The child exits with 3, 4 or 5 if it got past setup or the put, so only the expected status
    // 128 + SIGKILL shows it died inside put.
    EXPECT_EQ(test::exitCode(child), 128 + SIGKILL) << (held ? "held" : "unheld");
  }
  TrackIo again(path());
  ASSERT_TRUE(again.file.open()) << errorText();
  ASSERT_TRUE(again.get(pos));
  // Priority 0 and a single entry show that neither the record change nor the entry survived.
  EXPECT_EQ(again.rec.PRIORITY, 0);
  EXPECT_EQ(entries(path()).size(), 1u);  // the add's
}

TEST_P(History, TwoStationsSavingOneAssignmentLeaveAnEntryEachInCommitOrder) {
  ASSERT_TRUE(t.add(assignment(45000, 8)));
  const engine::RecPos pos = t.file.position();
  t.file.close();
  constexpr int kSaves = 15;
  std::vector<pid_t> children;
  for (const char* user : {"ann", "ben"}) {
    const pid_t child = ::fork();
    if (child == 0) {
      engine::setStation({user, "host"});
      TrackIo s(path());
      if (!s.file.open()) _exit(3);
      for (int i = 0; i < kSaves; ++i) {
        // The second get, taken under the hold, reads the version the other station may have saved
        // since the first get.
        if (!s.get(pos) || !s.file.hold() || !s.get(pos)) _exit(4);
        TrackRecord x = s.rec;
        // Each save adds 1, so the i-th entry after the add must show TOTAL_TIME i. A lost update
        // would break this count.
        x.TOTAL_TIME += 1;
        x.REASSIGN = user;
        if (!s.put(x)) _exit(5);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t c : children) EXPECT_EQ(test::exitCode(c), 0);
  const auto e = entries(path());
  ASSERT_EQ(e.size(), 1u + 2 * kSaves);
  int ann = 0;
  for (std::size_t i = 1; i < e.size(); ++i) {
    // Each entry starts from the version the one before it left.
    EXPECT_EQ(e[i].rec.BEFORE.image(), e[i - 1].rec.AFTER.image()) << i;
    EXPECT_EQ(e[i].rec.AFTER.TOTAL_TIME, static_cast<double>(i));
    // Each station writes its own name into REASSIGN, so the entry's USER must match its AFTER.
    EXPECT_EQ(e[i].rec.USER.trimmed(), e[i].rec.AFTER.REASSIGN.trimmed());
    ann += e[i].rec.USER == "ann";
  }
  // Exactly half of the 30 saves come from ann.
  EXPECT_EQ(ann, kSaves);
}

TEST_P(History, StationsOpeningAFileFromBeforeTheHistoryAtOnceAllGetIn) {
  t.file.close();
  // All four children then open a file whose history table is missing, at the same moment.
  dataSql("DROP TABLE history", "DROP TABLE history; DELETE FROM deskwatch_files WHERE file = 'HISTORY'");
  std::vector<pid_t> children;
  for (int i = 0; i < 4; ++i) {
    const pid_t child = ::fork();
    if (child == 0) {
      TrackIo s(path());
      if (!s.file.open()) {
        // The error is printed so that a failed child explains itself.
        std::fprintf(stderr, "%s (%d)\n", errorText().c_str(), errorCode());
        _exit(3);
      }
      _exit(s.add(assignment(45000, 10 + i)) ? 0 : 4);
    }
    children.push_back(child);
  }
  for (pid_t c : children) EXPECT_EQ(test::exitCode(c), 0);
  // One entry per child's add: every child got in and its entry was kept.
  EXPECT_EQ(entries(path()).size(), 4u);
}

DESK_ON_BOTH_ENGINES(History);

}  // namespace
}  // namespace dw
