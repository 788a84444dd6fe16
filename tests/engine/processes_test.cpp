// Several processes on one file: holds, simultaneous writers, and a writer
// killed in the middle of its work.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "platform/error.h"
#include "tests/engine/open_track.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw {
namespace {

using test::exitCode;

using engine::RecPos;
using test::assignment;
using test::TrackIo;
using namespace std::chrono_literals;

// A one-way channel between a parent and a forked child.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe(fd) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  void send(std::int32_t v) const {
    if (::write(fd[1], &v, sizeof v) != sizeof v) _exit(90);
  }
  bool receive(std::int32_t& v) const {
    std::size_t got = 0;
    while (got < sizeof v) {
      ssize_t n = ::read(fd[0], reinterpret_cast<char*>(&v) + got, sizeof v - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
};

class Processes : public test::NewTrackTest {
 protected:
  // A record to hold, written before the processes start.
  RecPos addOne(double doc) {
    TrackIo t(path);
    EXPECT_TRUE(t.file.open()) << errorText();
    EXPECT_TRUE(t.add(assignment(70000, doc))) << errorText();
    return t.file.position();
  }
  void TearDown() override {
    engine::setWaitLimit(15s);
    engine::setWaitNotice({});
  }
};

TEST_P(Processes, AHoldMakesOthersWaitAndTheyGoOnWhenItEnds) {
  const RecPos held = addOne(1);
  Pipe toParent, toChild;
  const pid_t pid = fork();
  if (pid == 0) {
    TrackIo t(path);
    if (!t.file.open() || !t.get(held) || !t.file.hold()) _exit(1);
    toParent.send(1);
    std::int32_t go = 0;
    if (!toChild.receive(go)) _exit(2);
    // The write that ends the hold: the waiting process must see it.
    TrackRecord r = t.rec;
    r.DOC_NUMBER = 77;
    if (!t.put(r)) _exit(3);
    _exit(0);
  }
  std::int32_t ready = 0;
  ASSERT_TRUE(toParent.receive(ready));

  TrackIo t(path);
  ASSERT_TRUE(t.file.open());
  ASSERT_TRUE(t.get(held));
  engine::setWaitLimit(250ms);
  std::chrono::milliseconds longestWait{-1};
  engine::setWaitNotice([&](std::chrono::milliseconds waited) { longestWait = std::max(longestWait, waited); });
  EXPECT_FALSE(t.file.hold());
  EXPECT_EQ(errorCode(), 43);
  EXPECT_GE(longestWait, 0ms);  // the station was told it waits
  EXPECT_LT(longestWait, 2s);
  EXPECT_FALSE(t.file.held());
  EXPECT_FALSE(t.put(assignment(1, 1)));
  EXPECT_EQ(errorCode(), 32);
  // Reading goes on while another process holds.
  EXPECT_EQ(t.file.count(), 1);
  ASSERT_TRUE(t.get(held));
  EXPECT_EQ(t.rec.DOC_NUMBER, 1);

  engine::setWaitLimit(20s);
  toChild.send(1);
  ASSERT_TRUE(t.file.hold()) << errorText();
  ASSERT_TRUE(t.get(held));
  EXPECT_EQ(t.rec.DOC_NUMBER, 77);
  ASSERT_TRUE(t.file.release());
  EXPECT_EQ(exitCode(pid), 0);
}

TEST_P(Processes, AProcessThatDiesWhileHoldingReleasesItsHold) {
  Pipe toParent;
  const pid_t pid = fork();
  if (pid == 0) {
    TrackIo t(path);
    if (!t.file.open() || !t.file.hold() || !t.add(assignment(1, 1)) || !t.file.hold()) _exit(1);
    toParent.send(t.file.position());
    for (;;) pause();
  }
  std::int32_t added = 0;
  ASSERT_TRUE(toParent.receive(added));
  ::kill(pid, SIGKILL);
  EXPECT_EQ(exitCode(pid), 128 + SIGKILL);

  TrackIo t(path);
  ASSERT_TRUE(t.file.open());
  engine::setWaitLimit(5s);
  ASSERT_TRUE(t.get(added));  // the add that returned before the hold stays
  ASSERT_TRUE(t.file.hold()) << errorText();
  EXPECT_EQ(t.file.count(), 1);
  ASSERT_TRUE(t.file.release());
}

TEST_P(Processes, TwoProcessesAddingAndChangingAtOnceLoseNothing) {
  RecPos counter = 0;
  {
    TrackIo t(path);
    ASSERT_TRUE(t.file.open());
    ASSERT_TRUE(t.add(assignment(1, 0, "NO", 0)));
    counter = t.file.position();
  }
  constexpr int kRounds = 60;
  auto worker = [&](int id) {
    TrackIo t(path);
    if (!t.file.open()) return 10;
    for (int i = 0; i < kRounds; ++i) {
      if (!t.add(assignment(70000 + i, id * 1000 + i))) return 11;
      const RecPos mine = t.file.position();
      // Change the shared record: hold, re-read, change, write as one.
      if (!t.file.hold()) return 12;
      if (!t.get(counter)) return 13;
      TrackRecord r = t.rec;
      r.TOTAL_TIME += 1;
      if (!t.put(r)) return 14;
      // And change its own record without a hold.
      if (!t.get(mine)) return 15;
      r = t.rec;
      r.FIXED = "YES";
      if (!t.put(r)) return 16;
    }
    return 0;
  };
  const pid_t a = fork();
  if (a == 0) _exit(worker(1));
  const pid_t b = fork();
  if (b == 0) _exit(worker(2));
  EXPECT_EQ(exitCode(a), 0);
  EXPECT_EQ(exitCode(b), 0);

  TrackIo t(path);
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), 1 + 2 * kRounds);
  ASSERT_TRUE(t.get(counter));
  EXPECT_EQ(t.rec.TOTAL_TIME, 2 * kRounds);
  int yes = 0;
  t.file.setStart(1);
  while (t.next()) yes += t.rec.FIXED == "YES";
  EXPECT_EQ(yes, 2 * kRounds);
}

TEST_P(Processes, CountsStayExactWhileSeveralProcessesAddAndDelete) {
  // Each worker adds records dated by its own number and deletes every
  // third one again, some singly, some inside a hold; the count and the
  // count before a value must agree with a walk of what is left.
  constexpr int kWorkers = 4;
  constexpr int kRounds = 90;
  auto worker = [&](int id) {
    TrackIo t(path);
    if (!t.file.open()) return 10;
    for (int i = 0; i < kRounds; ++i) {
      if (!t.add(assignment(70000 + id * 100 + i % 10, id * 1000 + i))) return 11;
      if (i % 3 != 0) continue;
      if (i % 2 == 0 && !t.file.hold()) return 12;
      if (!t.file.remove()) return 13;
      // Reading the count while the others write must never fail.
      if (t.file.count() < 0 || t.file.countBefore(0, assignment(70000 + id * 100, 0).image()) < 0) return 14;
    }
    return 0;
  };
  std::vector<pid_t> pids;
  for (int id = 1; id <= kWorkers; ++id) {
    const pid_t pid = fork();
    if (pid == 0) _exit(worker(id));
    pids.push_back(pid);
  }
  for (pid_t pid : pids) EXPECT_EQ(exitCode(pid), 0);

  TrackIo t(path);
  ASSERT_TRUE(t.file.open());
  std::vector<double> dates;
  t.file.setStart(0);
  while (t.next()) dates.push_back(t.rec.DATE);
  EXPECT_EQ(dates.size(), static_cast<std::size_t>(kWorkers * (kRounds - kRounds / 3)));
  EXPECT_EQ(t.file.count(), static_cast<std::int64_t>(dates.size()));
  for (double value : {70000.0, 70105.0, 70200.0, 70305.0, 70499.0, 80000.0}) {
    const auto below = std::count_if(dates.begin(), dates.end(), [&](double d) { return d < value; });
    EXPECT_EQ(t.file.countBefore(0, assignment(value, 0).image()), below) << value;
  }

  // Deleting every record one by one, as a replacing move does, ends at 0.
  t.file.setStart(0);
  while (t.next()) ASSERT_TRUE(t.file.remove()) << errorText();
  EXPECT_EQ(t.file.count(), 0);
  EXPECT_EQ(t.file.countBefore(0, assignment(80000, 0).image()), 0);
}

TEST_P(Processes, AWriterKilledMidWayLeavesEveryReturnedWrite) {
  Pipe written;
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(written.fd[0]);
    written.fd[0] = -1;
    TrackIo t(path);
    if (!t.file.open()) _exit(1);
    for (int i = 1;; ++i) {
      if (!t.add(assignment(70000 + i % 50, i), "memo of " + std::to_string(i))) _exit(2);
      written.send(t.file.position());
      written.send(i);
    }
  }
  ::close(written.fd[1]);
  written.fd[1] = -1;
  std::vector<std::pair<RecPos, int>> returned;
  std::int32_t pos = 0, doc = 0;
  while (returned.size() < 150 && written.receive(pos) && written.receive(doc)) returned.emplace_back(pos, doc);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(exitCode(pid), 128 + SIGKILL);
  while (written.receive(pos) && written.receive(doc)) returned.emplace_back(pos, doc);
  ASSERT_GE(returned.size(), 150u);

  TrackIo t(path);
  ASSERT_TRUE(t.file.open()) << errorText();
  for (const auto& [p, d] : returned) {
    ASSERT_TRUE(t.get(p)) << "position " << p;
    EXPECT_EQ(t.rec.DOC_NUMBER, d);
    EXPECT_EQ(t.memoText(), "memo of " + std::to_string(d));
  }
  EXPECT_GE(t.file.count(), static_cast<std::int64_t>(returned.size()));
  EXPECT_EQ(t.positionsInOrder(0).size(), static_cast<std::size_t>(t.file.count()));
}

DESK_ON_BOTH_ENGINES(Processes);

}  // namespace
}  // namespace dw
