// A save that has to wait for another station's hold: line 25 says the
// station is waiting, the wait goes on past the wait limit (the hold is asked
// for again) without an error, and the message goes when the other station
// has saved and let go. The other station is the sqlite3 tool in a process of
// its own, holding the file in a transaction.
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/engine/settings.h"
#include "records/program_start.h"
#include "tests/forms/forms_fixture.h"

namespace dw::test {
namespace {

using namespace std::chrono_literals;

// The sqlite3 tool on TRACK.DAT, fed statements through a pipe.
class OtherStation {
 public:
  OtherStation() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      execlp("sqlite3", "sqlite3", "-batch", "TRACK.DAT", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~OtherStation() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  void send(const std::string& sql) { (void)!write(to_, sql.data(), sql.size()); }
  // Runs `sql`, then waits until the tool has answered for it.
  bool run(const std::string& sql) {
    send(sql + "\nSELECT 'ok-" + std::to_string(++asked_) + "';\n");
    const std::string mark = "ok-" + std::to_string(asked_) + "\n";
    char buf[256];
    while (said_.find(mark) == std::string::npos) {
      const ssize_t n = read(from_, buf, sizeof buf);
      if (n <= 0) return false;
      said_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  int finish() {
    send(".quit\n");
    close(to_);
    to_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int asked_ = 0;
  std::string said_;
};

std::string columnOf(const char* field) {
  for (const auto& f : trackLayout().fields)
    if (strcasecmp(f.name.c_str(), field) == 0) return f.name;
  return field;
}

class HoldWait : public FormsTest {
 protected:
  void TearDown() override {
    engine::setWaitNotice({});
    engine::setWaitLimit(15s);
    FormsTest::TearDown();
  }
  static std::string line25(const Grid& g) {
    std::string s;
    for (int c = 1; c <= kCols; ++c) s += static_cast<char>(g.at(kRows, c).ch);
    return s;
  }
};

TEST_F(HoldWait, TheSaveWaitsPastTheWaitLimitSayingSoUntilTheOtherStationSaves) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  OtherStation station;
  ASSERT_TRUE(station.run("BEGIN IMMEDIATE;"));

  constexpr auto kLimit = 100ms;
  engine::setWaitLimit(kLimit);
  int waits = 0;  // the engine's waits, one per time the hold is asked for
  std::chrono::steady_clock::time_point firstWait{}, shown{};
  std::string saidWhileWaiting;
  bool released = false;
  engine::setWaitNotice([&](std::chrono::milliseconds waited) {
    const auto now = std::chrono::steady_clock::now();
    if (waited == 0ms && ++waits == 1) firstWait = now;
    showWaitForOtherStation(waited);
    // (Should nothing ever show, the other station still lets go after a
    // while, so the test fails instead of waiting for ever.)
    const bool giveUp = waits > 0 && now - firstWait > 20s;
    if ((screen().noticeShown() || giveUp) && !released) {
      released = true;
      shown = now;
      saidWhileWaiting = line25(backend.shown());
      // The other station saves its own change and lets go.
      station.send("UPDATE " + trackLayout().table + " SET " + columnOf("PRIORITY") + " = 5 WHERE pos = " +
                   std::to_string(pos) + ";\nCOMMIT;\n");
    }
  });

  push(backend, {key::Enter, '7', key::Enter, key::F10,  // waits, then finds the other's version
                 key::Enter, '8', key::Enter, key::F10});
  runForm(2);
  EXPECT_EQ(station.finish(), 0);

  // Shown on line 25 while waiting, only once the wait had lasted a moment:
  // by then the wait limit had passed and the hold been asked for again.
  EXPECT_EQ(saidWhileWaiting, centred("Waiting for another station...", 80));
  EXPECT_GE(shown - firstWait, kWaitNoticeAfter);
  EXPECT_GE(waits, 3);
  // The wait ended with the other station's save: its version is shown, and
  // the message is gone.
  EXPECT_EQ(messageAt(4), "  Changed By Another Station! ");
  EXPECT_EQ(formAt(4).text(kPriority.row, kPriority.col, 2), " 5");
  EXPECT_EQ(line25(waitAt(4).grid), std::string(80, ' '));
  EXPECT_FALSE(screen().noticeShown());
  // Saved on top of it, without an error on the way.
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(storedAt(pos).PRIORITY, 8);
  EXPECT_NE(access("ERROR.LOG", F_OK), 0);
}

// Another station's short hold (a save takes a millisecond or two) passes
// without a word on line 25.
TEST_F(HoldWait, AShortWaitSaysNothing) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  OtherStation station;
  ASSERT_TRUE(station.run("BEGIN IMMEDIATE;"));
  bool released = false;
  std::chrono::milliseconds longest{0};
  engine::setWaitNotice([&](std::chrono::milliseconds waited) {
    longest = std::max(longest, waited);
    showWaitForOtherStation(waited);
    if (!released) {
      released = true;
      station.send("COMMIT;\n");
    }
  });
  push(backend, {key::Enter, '7', key::Enter, key::F10});
  runForm(2);
  EXPECT_EQ(station.finish(), 0);
  EXPECT_TRUE(released);
  EXPECT_EQ(storedAt(pos).PRIORITY, 7);
  // On a machine so loaded that the other process took longer than the
  // notice's delay to commit, the notice was right to appear.
  if (longest >= std::chrono::milliseconds(250)) GTEST_SKIP() << "the other station took " << longest.count() << " ms";
  for (const auto& w : backend.waits) EXPECT_EQ(line25(w.grid), std::string(80, ' '));
}

}  // namespace
}  // namespace dw::test
