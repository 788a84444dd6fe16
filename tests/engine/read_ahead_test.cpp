// Reading ahead in batches: the same records as plain steps, whatever the
// mix of steps, tests and positioning; what another process's changes do to
// a walk; and what it saves. Also counting the records before a key value.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/read_ahead_sizes.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/open_track.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw {
namespace {

using engine::RecPos;
using test::assignment;
using test::TrackIo;

using test::kDoc;
using test::kFixed;
using test::kFixedField;
using test::kSuper;

engine::RowFilter openOnes() {
  engine::RowFilter f;
  f.equal(kFixedField, "NO");
  return f;
}

// Two connections to one file: one steps plainly, the other reads ahead.
class ReadAhead : public test::EngineTest {
 protected:
  void SetUp() override {
    if (!engineReady()) return;
    ASSERT_TRUE(plain.file.create());
    ASSERT_TRUE(plain.file.open()) << errorText();
    ASSERT_TRUE(ahead.file.open()) << errorText();
    ahead.file.setReadAhead(true);
  }
  // Records with repeated dates and DOC numbers, a share of them open, some
  // with a memo; enough to cross several batch boundaries.
  std::vector<RecPos> fill(int n) {
    std::vector<RecPos> positions;
    EXPECT_TRUE(plain.file.beginBatch());
    for (int i = 0; i < n; ++i) {
      TrackRecord r = assignment(70000 + (i * 37) % 97, i % 41, i % 5 == 2 ? "NO" : "YES", i);
      EXPECT_TRUE(plain.add(r, i % 3 ? "" : "memo " + std::to_string(i))) << errorText();
      positions.push_back(plain.file.position());
    }
    EXPECT_TRUE(plain.file.commitBatch());
    return positions;
  }

  test::ScratchDir dir;
  TrackIo plain{dir.file("TRACK.DAT")};
  TrackIo ahead{dir.file("TRACK.DAT")};
};

// What one operation gave: enough to tell any difference in the sequence.
struct Outcome {
  bool ok;
  int code;
  RecPos position;
  int moved;
  TrackRecord::Image image;
  std::string memo;
  bool operator==(const Outcome&) const = default;
};

// Inside a snapshot too (each handle its own, of the same unchanged file):
// there the first test reads a batch, batches grow larger, and direct reads
// of a batch's records are answered from it.
void randomMix(TrackIo& plain, TrackIo& ahead, const std::vector<RecPos>& positions);

TEST_P(ReadAhead, RandomMixesOfStepsTestsAndPositioningGiveWhatPlainStepsGive) {
  const std::vector<RecPos> positions = fill(900);
  randomMix(plain, ahead, positions);
}

TEST_P(ReadAhead, InsideASnapshotTheMixGivesWhatPlainStepsGive) {
  const std::vector<RecPos> positions = fill(900);
  engine::Snapshot one(plain.file), other(ahead.file);
  ASSERT_TRUE(one.ok() && other.ok()) << errorText();
  randomMix(plain, ahead, positions);
}

void randomMix(TrackIo& plain, TrackIo& ahead, const std::vector<RecPos>& positions) {
  const engine::RowFilter open = openOnes();
  plain.file.resetPosition();  // the last record added
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  // Runs of one operation, some long enough to use up several batches.
  for (int run = 0; run < 400; ++run) {
    const int op = pick(0, 10);
    const int repeat = op <= 3 ? pick(1, 300) : 1;
    const int key = pick(0, 2);
    const RecPos target = positions[static_cast<std::size_t>(pick(0, static_cast<int>(positions.size()) - 1))];
    const int skipBy = pick(-4, 4);
    for (int r = 0; r < repeat; ++r) {
      auto apply = [&](TrackIo& t) {
        Outcome o{};
        switch (op) {
          case 0:
          case 1: o.ok = t.next(); break;
          case 2: o.ok = t.next(open); break;
          case 3: o.ok = pick(0, 1) ? t.previous() : t.previous(open); break;
          case 4: o.ok = t.file.eof(); break;
          case 5: o.ok = t.file.bof(); break;
          case 6: o.moved = t.file.skip(skipBy); break;
          case 7: o.ok = key == 0 ? t.file.setStart(kSuper) : t.file.setEnd(key); break;
          case 8:
          case 9: {
            // Around a record of the file, by value and position.
            TrackIo probe(t.file.path());
            probe.file.open();
            probe.get(target);
            o.ok = op == 8 ? t.setBefore(key, probe.rec, target) : t.setAfter(key, probe.rec, target);
            break;
          }
          case 10: o.ok = t.get(target); break;
        }
        o.code = errorCode();
        o.position = t.file.position();
        o.image = t.img;
        o.memo = t.memoText();
        return o;
      };
      // Both draw the same random numbers for a run's repeated operation.
      const std::mt19937 saved = rng;
      const Outcome want = apply(plain);
      rng = saved;
      const Outcome got = apply(ahead);
      ASSERT_EQ(got, want) << "run " << run << " op " << op << " repeat " << r;
    }
  }
}

TEST_P(ReadAhead, WholeWalksInEveryDirectionKeyAndFilterMatchPlainSteps) {
  fill(700);
  struct Case {
    const char* name;
    int key;
    bool forward;
    bool filtered;
    bool eofFirst;  // the report loop: the end test before each step
  };
  const Case cases[] = {
      {"date order", kSuper, true, false, true},     {"date order backward", kSuper, false, false, false},
      {"open ones by date", kSuper, true, true, true}, {"open ones by DOC", kDoc, true, true, false},
      {"open ones backward", kSuper, false, true, false}, {"one long run of equal values", kFixed, true, false, true},
  };
  const engine::RowFilter open = openOnes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto walk = [&](TrackIo& t) {
      std::vector<std::pair<RecPos, std::string>> seen;
      c.forward ? t.file.setStart(c.key) : t.file.setEnd(c.key);
      const engine::RowFilter& f = c.filtered ? open : engine::RowFilter{};
      for (;;) {
        if (c.eofFirst && t.file.eof()) break;
        if (!(c.forward ? t.next(f) : t.previous(f))) break;
        seen.emplace_back(t.file.position(), std::to_string(t.rec.DATE) + "/" + std::to_string(t.rec.DOC_NUMBER) +
                                                 "/" + std::string(t.rec.FIXED.view()) + "/" + t.memoText());
      }
      return seen;
    };
    const auto want = walk(plain);
    ASSERT_GT(want.size(), 50u);
    EXPECT_EQ(walk(ahead), want);
  }
}

TEST_P(ReadAhead, OwnWritesAndHoldsDropTheBatchSoTheWalkSeesThem) {
  fill(300);
  ahead.file.setStart(kSuper);
  ASSERT_TRUE(ahead.next());
  const TrackRecord first = ahead.rec;
  const RecPos firstPos = ahead.file.position();

  // A record that sorts right after the one just read, added by this connection.
  TrackRecord inserted = first;
  inserted.DOC_NUMBER = first.DOC_NUMBER + 0.5;
  ASSERT_TRUE(ahead.add(inserted));
  const RecPos insertedPos = ahead.file.position();
  ASSERT_TRUE(ahead.next());
  EXPECT_EQ(ahead.file.position(), insertedPos);

  // Deleting the record that would come next: the walk passes over it.
  const std::vector<RecPos> order = plain.positionsInOrder(kSuper);
  ASSERT_EQ(order[1], insertedPos);
  ASSERT_TRUE(ahead.get(order[2]));
  ASSERT_TRUE(ahead.file.remove());
  ASSERT_TRUE(ahead.next());
  EXPECT_EQ(ahead.file.position(), order[3]);

  // A change through a hold: the next read of that record shows it.
  ASSERT_TRUE(ahead.file.hold());
  ASSERT_TRUE(ahead.get(order[4]));
  TrackRecord changed = ahead.rec;
  changed.PRIORITY = 42;
  ASSERT_TRUE(ahead.put(changed));
  ASSERT_TRUE(ahead.next());
  EXPECT_EQ(ahead.file.position(), order[4]);
  EXPECT_EQ(ahead.rec.PRIORITY, 42);
  EXPECT_NE(firstPos, order[4]);
}

TEST_P(ReadAhead, EndTestsAnswerFromTheBatchWithoutASearch) {
  fill(200);
  ahead.file.setStart(kSuper);
  ASSERT_TRUE(ahead.next());
  const std::int64_t before = ahead.file.workSteps();
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(ahead.file.eof());
    ASSERT_TRUE(ahead.next());
  }
  EXPECT_EQ(ahead.file.workSteps(), before);

  // Once the batch is used up, the test reads the next one and the steps
  // that follow cost nothing more.
  while (ahead.file.workSteps() == before) {
    ASSERT_FALSE(ahead.file.eof());
    ASSERT_TRUE(ahead.next());
  }
  const std::int64_t afterRefill = ahead.file.workSteps();
  ASSERT_TRUE(ahead.next());
  EXPECT_EQ(ahead.file.workSteps(), afterRefill);

  // A report's re-read (one back over the record just read, then on) is
  // served by the batch too: the same record, and the walk goes on from it.
  const RecPos reread = ahead.file.position();
  ASSERT_EQ(ahead.file.skip(-1), 1);
  ASSERT_TRUE(ahead.next());
  EXPECT_EQ(ahead.file.position(), reread);
  ASSERT_TRUE(ahead.next());
  EXPECT_NE(ahead.file.position(), reread);
  EXPECT_EQ(ahead.file.workSteps(), afterRefill);
}

TEST_P(ReadAhead, AWalkCostsFarLessWorkPerRecord) {
  fill(3000);
  // The work of a walk: on SQLite its virtual-machine steps; on the server
  // the searches started on the table (each batch still reads every row,
  // but starts one search instead of one per record).
  auto work = [&](TrackIo& t) -> std::int64_t {
    const std::int64_t steps = t.file.workSteps();  // also brings the server's statistics up to date
    if (choice.files()) return steps;
    return std::stoll("0" + test::serverText(choice.conninfo(),
                                             "SELECT idx_scan + seq_scan FROM pg_stat_user_tables WHERE relid = 'track'::regclass"));
  };
  auto walkCost = [&](TrackIo& t) {
    const std::int64_t before = work(t);
    t.file.setStart(kSuper);
    int n = 0;
    while (!t.file.eof() && t.next()) ++n;
    EXPECT_EQ(n, 3000);
    return work(t) - before;
  };
  const std::int64_t plainCost = walkCost(plain);
  const std::int64_t aheadCost = walkCost(ahead);
  EXPECT_LT(aheadCost * 3, plainCost) << aheadCost << " vs " << plainCost;
}

TEST_P(ReadAhead, TurningItOffGoesBackToOneSearchPerStepFromThePoint) {
  fill(200);
  const std::vector<RecPos> order = plain.positionsInOrder(kSuper);
  ahead.file.setStart(kSuper);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(ahead.next());
  ahead.file.setReadAhead(false);
  EXPECT_FALSE(ahead.file.readAhead());
  ASSERT_TRUE(ahead.next());
  EXPECT_EQ(ahead.file.position(), order[5]);
  // Reopening starts without it.
  ahead.file.setReadAhead(true);
  ahead.file.close();
  ASSERT_TRUE(ahead.file.open());
  EXPECT_FALSE(ahead.file.readAhead());
}

// A pipe for one number at a time between a parent and a forked child.
struct Signal {
  int fd[2] = {-1, -1};
  Signal() {
    if (::pipe(fd) != 0) throw std::runtime_error("pipe");
  }
  ~Signal() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  void send() const {
    const char c = 1;
    if (::write(fd[1], &c, 1) != 1) _exit(90);
  }
  bool wait() const {
    char c = 0;
    return ::read(fd[0], &c, 1) == 1;
  }
};

// Another station, a forked process started before this one opens anything
// (so it shares no connection state with it): it makes its changes when
// told to and says when they are committed.
class OtherStation {
 public:
  OtherStation(const std::string& path, const std::function<bool(TrackIo&)>& changes) {
    pid_ = fork();
    // Each side keeps only its own ends, so that either one ending early
    // ends the other's wait instead of leaving it waiting for ever.
    if (pid_ == 0) {
      closeEnd(toChild_.fd[1]);
      closeEnd(toParent_.fd[0]);
      if (!toChild_.wait()) _exit(1);
      TrackIo other(path);
      const bool ok = other.file.open() && changes(other);
      toParent_.send();
      _exit(ok ? 0 : 2);
    }
    closeEnd(toChild_.fd[0]);
    closeEnd(toParent_.fd[1]);
  }
  ~OtherStation() {
    closeEnd(toChild_.fd[1]);  // a child still waiting ends
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  // Lets it make its changes and waits for their end; true when all went well.
  bool change() {
    toChild_.send();
    if (!toParent_.wait()) return false;
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static void closeEnd(int& fd) {
    ::close(fd);
    fd = -1;
  }
  Signal toChild_, toParent_;
  pid_t pid_ = -1;
};

class ReadAheadBetweenProcesses : public test::EngineTest {
 protected:
  // Records dated 1..n, each at the position equal to its date.
  void datedOneToN(TrackIo& t, int n) {
    ASSERT_TRUE(t.file.create());
    ASSERT_TRUE(t.file.open());
    ASSERT_TRUE(t.file.beginBatch());
    for (int d = 1; d <= n; ++d) {
      ASSERT_TRUE(t.add(assignment(d, 0)));
      ASSERT_EQ(t.file.position(), d);
    }
    ASSERT_TRUE(t.file.commitBatch());
  }
  test::ScratchDir dir;
  const std::string path = dir.file("TRACK.DAT");
};

TEST_P(ReadAheadBetweenProcesses, ChangesInsideABatchWaitAndBeyondItShowAtOnce) {
  static_assert(engine::read_ahead::kFirstRows == 64, "the dates below assume the first batch reads dates 1..64");
  OtherStation other(path, [](TrackIo& o) {
    return o.add(assignment(30.5, 0))              // inside the first batch, after the point
           && o.add(assignment(100.5, 0))          // beyond it
           && o.get(40) && o.file.remove()         // inside
           && o.get(150) && o.file.remove();       // beyond
  });
  TrackIo ahead(path);
  datedOneToN(ahead, 200);

  ahead.file.setReadAhead(true);
  ahead.file.setStart(kSuper);
  for (int d = 1; d <= 10; ++d) {
    ASSERT_TRUE(ahead.next());
    ASSERT_EQ(ahead.rec.DATE, d);
  }
  ASSERT_TRUE(other.change());

  std::vector<double> dates;
  while (!ahead.file.eof() && ahead.next()) dates.push_back(ahead.rec.DATE);
  std::vector<double> expected;
  for (int d = 11; d <= 200; ++d) {
    if (d == 101) expected.push_back(100.5);  // added beyond the batch: seen
    if (d != 150) expected.push_back(d);      // 40, deleted inside the batch, is still handed out
  }
  EXPECT_EQ(dates, expected);

  // Positioning drops the batch: a new walk sees the file as it is.
  ahead.file.setStart(kSuper);
  dates.clear();
  for (int i = 0; i < 45 && ahead.next(); ++i) dates.push_back(ahead.rec.DATE);
  EXPECT_NE(std::find(dates.begin(), dates.end(), 30.5), dates.end());
  EXPECT_EQ(std::find(dates.begin(), dates.end(), 40.0), dates.end());
}

// A list's page: the first batch reads the rows asked for and no more, so
// what follows the page is searched afresh.
TEST_P(ReadAheadBetweenProcesses, TheFirstBatchReadsTheRowsAskedFor) {
  OtherStation other(path, [](TrackIo& o) {
    return o.add(assignment(3.5, 0))      // inside the page: not seen by this walk
           && o.add(assignment(5.5, 0));  // after it: seen
  });
  TrackIo list(path);
  datedOneToN(list, 20);
  list.file.setReadAhead(true, 5);
  list.file.setStart(kSuper);
  ASSERT_TRUE(list.next());
  ASSERT_TRUE(other.change());
  std::vector<double> dates;
  for (int i = 0; i < 7 && list.next(); ++i) dates.push_back(list.rec.DATE);
  EXPECT_EQ(dates, (std::vector<double>{2, 3, 4, 5, 5.5, 6, 7}));
}

DESK_ON_BOTH_ENGINES(ReadAhead);
DESK_ON_BOTH_ENGINES(ReadAheadBetweenProcesses);

// ---- counting before a key value

class CountBefore : public test::OpenTrackTest {};

TEST_P(CountBefore, CountsTheRecordsAPlainWalkPassesBeforeTheValue) {
  EXPECT_EQ(t.file.countBefore(kSuper, assignment(5, 0).image()), 0);  // an empty file
  for (int date : {0, 3, 3, 3, 5, 7, 7, 9}) ASSERT_TRUE(t.add(assignment(date, date == 3 ? 2 : 1, date < 6 ? "NO" : "YES")));
  struct Case {
    int key;
    double date, doc;
    const char* fixed;
    std::int64_t expected;
  };
  const Case cases[] = {
      {kSuper, 0, 0, "", 0},       // at the lowest value: nothing below, date 0 is not below itself
      {kSuper, 3, 2, "", 1},       // equal values are not below
      {kSuper, 3, 3, "", 4},       // the second component counts
      {kSuper, 4, 0, "", 4},       // between values
      {kSuper, 7, 1, "", 5},       {kSuper, 99, 0, "", 8},  // beyond the last
      {kDoc, 0, 2, "", 5},         // DOC 1 (five of them) before DOC 2
      {kFixed, 0, 0, "NO", 0},     {kFixed, 0, 0, "YES", 5}, {kFixed, 0, 0, "Z", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " date " << c.date << " doc " << c.doc << " " << c.fixed);
    TrackRecord probe = assignment(c.date, c.doc, c.fixed);
    EXPECT_EQ(t.file.countBefore(c.key, probe.image()), c.expected);
    EXPECT_EQ(errorCode(), 0);
    // The same as a walk from the start up to the first record at or after it.
    t.setBefore(c.key, probe);
    EXPECT_EQ(t.file.skip(-1000), c.expected);
  }
}

// On SQLite the count is the file's, less the records at or after the value.
// The database server keeps no count of a table, so there the records below
// the value are counted through the index: no record reaches the program,
// but the server's work follows the records below.
TEST_P(CountBefore, ReadsNoRecordsSoItsWorkFollowsTheRecordsAfterTheValue) {
  ASSERT_TRUE(t.file.beginBatch());
  for (int i = 0; i < 3000; ++i) ASSERT_TRUE(t.add(assignment(70000 + i % 300, i)));
  ASSERT_TRUE(t.file.commitBatch());
  auto cost = [&](double date) {
    const std::int64_t before = t.file.workSteps();
    EXPECT_EQ(t.file.countBefore(kSuper, assignment(date, 0).image()), static_cast<std::int64_t>(date - 70000) * 10);
    return t.file.workSteps() - before;
  };
  const std::int64_t nearTheEnd = cost(70299);  // 2990 before, 10 after
  const std::int64_t nearTheStart = cost(70001);
  EXPECT_LT(nearTheEnd * 20, nearTheStart) << nearTheEnd << " " << nearTheStart;
}

TEST_P(CountBefore, CountingInsideAHoldOrBatchSeesItsOwnWritesAndLeavesItGoingOn) {
  for (int date : {1, 2, 3}) ASSERT_TRUE(t.add(assignment(date, 1)));
  ASSERT_TRUE(t.file.beginBatch());
  ASSERT_TRUE(t.add(assignment(0, 1)));  // not committed yet, yet counted
  EXPECT_EQ(t.file.countBefore(kSuper, assignment(2, 0).image()), 2);
  EXPECT_EQ(t.file.count(), 4);
  ASSERT_TRUE(t.add(assignment(0, 2)));
  ASSERT_TRUE(t.file.commitBatch()) << errorText();
  EXPECT_EQ(t.file.count(), 5);

  ASSERT_TRUE(t.get(t.file.position()));  // the last one added (date 0)
  ASSERT_TRUE(t.file.hold());
  EXPECT_EQ(t.file.countBefore(kSuper, assignment(2, 0).image()), 3);
  {
    // Still held: another station cannot hold the record meanwhile.
    TrackIo other(dir.file("TRACK.DAT"));
    ASSERT_TRUE(other.file.open());
    ASSERT_TRUE(other.get(t.file.position()));
    engine::setWaitLimit(std::chrono::milliseconds(200));
    EXPECT_FALSE(other.file.hold());
    EXPECT_EQ(errorCode(), 43);
    engine::setWaitLimit(std::chrono::seconds(15));
  }
  ASSERT_TRUE(t.file.remove()) << errorText();  // the hold's write still goes through
  EXPECT_EQ(t.file.count(), 4);
  EXPECT_EQ(t.file.countBefore(kSuper, assignment(2, 0).image()), 2);
}

TEST_P(CountBefore, FailuresGiveMinusOneWithTheirCode) {
  const auto image = assignment(1, 1).image();
  EXPECT_EQ(t.file.countBefore(7, image), -1);
  EXPECT_EQ(errorCode(), 56);
  TrackRecord nan = assignment(1, 1);
  nan.DATE = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(t.file.countBefore(kSuper, nan.image()), -1);
  EXPECT_EQ(errorCode(), 13);
  t.file.close();
  EXPECT_EQ(t.file.countBefore(kSuper, image), -1);
  EXPECT_EQ(errorCode(), 37);
}

DESK_ON_BOTH_ENGINES(CountBefore);

}  // namespace
}  // namespace dw
