// The search index with several processes: writers at once, and a writer
// killed in the middle of its work, leave it agreeing with the records.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/error.h"
#include "tests/engine/open_track.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"
#include "tests/engine/trigram_table_check.h"

namespace dw {
namespace {

using test::exitCode;

using test::assignment;
using test::TrackIo;

// Each record gets date 70000 + doc and a problem naming the word, so a search finds it by that
// word and by "trouble".
TrackRecord about(double doc, const std::string& word) {
  TrackRecord r = assignment(70000 + doc, doc);
  r.PROBLEM = "Trouble with " + word;
  return r;
}

class SearchProcesses : public test::NewTrackTest {
 protected:
  // Counts the records holding every given word, through the file's own count with a containing
  // filter.
  std::int64_t matches(TrackIo& t, const char* words) { return t.file.count(engine::RowFilter().containing(words)); }
  // The files engine's own check that the index holds exactly the records.
  void expectIndexIntact() {
    // Only the files engine has a trigram table to check, and a negative result fails the test.
    if (choice.files()) EXPECT_GE(test::foldAndCheckTrigramTable(path, false), 0);
  }
};

TEST_P(SearchProcesses, TwoWritersAtOnceKeepTheIndexExact) {
  // With 40 rounds, i % 4 == 3 holds for 10 of each worker's records. That leaves 30 with ALPHA or
  // BRAVO and 20 with CHARLIE across both workers, while all 80 keep "notes" and "Trouble".
  constexpr int kRounds = 40;
  auto worker = [&](int id, const char* word) {
    TrackIo t(path);
    if (!t.file.open()) return 10;
    for (int i = 0; i < kRounds; ++i) {
      if (!t.add(about(id * 1000 + i, word), std::string("notes ") + word)) return 11;
      if (i % 4 != 3) continue;
      // Every fourth of its own records gets another word, held and written.
      if (!t.file.hold() || !t.get(t.file.position())) return 12;
      TrackRecord r = t.rec;
      r.PROBLEM = "Trouble with CHARLIE";
      if (!t.put(r, "notes CHARLIE")) return 13;
    }
    return 0;
  };
  const pid_t a = fork();
  // The child leaves through _exit with the worker's code (10 to 13 name the failing step), so it
  // skips the test framework's exit work.
  if (a == 0) _exit(worker(1, "ALPHA"));
  const pid_t b = fork();
  if (b == 0) _exit(worker(2, "BRAVO"));
  EXPECT_EQ(exitCode(a), 0);
  EXPECT_EQ(exitCode(b), 0);

  TrackIo t(path);
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(matches(t, "alpha"), kRounds * 3 / 4);
  EXPECT_EQ(matches(t, "bravo"), kRounds * 3 / 4);
  EXPECT_EQ(matches(t, "charlie"), kRounds / 2);
  EXPECT_EQ(matches(t, "notes trouble"), 2 * kRounds);
  t.file.close();
  expectIndexIntact();
}

TEST_P(SearchProcesses, AWriterKilledMidSaveLeavesTheIndexWithTheRecords) {
  int written[2];
  ASSERT_EQ(::pipe(written), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(written[0]);
    TrackIo t(path);
    if (!t.file.open()) _exit(1);
    for (int i = 1;; ++i) {
      if (!t.add(about(i, "KILO"), "memo KILO " + std::to_string(i))) _exit(2);
      if (::write(written[1], &i, sizeof i) != sizeof i) _exit(3);
    }
  }
  ::close(written[1]);
  // The parent stops reading once the child reports 100 saves, or when the pipe read fails.
  int returned = 0, n = 0;
  while (returned < 100 && ::read(written[0], &n, sizeof n) == sizeof n) returned = n;
  ::kill(pid, SIGKILL);
  EXPECT_EQ(exitCode(pid), 128 + SIGKILL);
  ::close(written[0]);

  TrackIo t(path);
  ASSERT_TRUE(t.file.open()) << errorText();
  const std::int64_t records = t.file.count();
  // A number goes into the pipe only after its add succeeded, so at least that many records must
  // be there.
  EXPECT_GE(records, returned);
  // Every record holds KILO, so the search must count exactly the records present.
  EXPECT_EQ(matches(t, "kilo"), records);
  ASSERT_TRUE(t.add(about(9999, "LIMA")));
  EXPECT_EQ(matches(t, "lima trouble"), 1);
  t.file.close();
  expectIndexIntact();
}

DESK_ON_BOTH_ENGINES(SearchProcesses);

}  // namespace
}  // namespace dw
