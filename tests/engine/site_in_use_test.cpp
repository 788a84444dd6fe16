// Stations and a move replacing the site: a station announces itself while
// it has a file open, and one that starts while a move holds the site waits
// for it no longer than the wait limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/engine/pg/pg_schema.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "tests/engine/open_track.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw {
namespace {

using namespace std::chrono_literals;
using test::TrackIo;

// Holds the site as a mover does, for as long as it lives: the folder's lock
// exclusively, or the schema's advisory lock in an open transaction.
class MoverHold {
 public:
  MoverHold(const test::EngineChoice& choice, const std::string& folder) {
    if (choice.files()) {
      fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
      return;
    }
    conn_ = PQconnectdb(choice.conninfo().c_str());
    PGresult* r = PQexec(conn_, (std::string("BEGIN; ") + engine::pg::kMoverLockSql).c_str());
    held_ = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "t";
    PQclear(r);
  }
  ~MoverHold() {
    if (fd_ >= 0) ::close(fd_);
    if (conn_) PQfinish(conn_);
  }
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  PGconn* conn_ = nullptr;
  bool held_ = false;
};

class SiteInUse : public test::NewTrackTest {
 protected:
};

TEST_P(SiteInUse, AStationStartingDuringAMoveWaitsThenIsRefused) {
  engine::setWaitLimit(300ms);
  {
    MoverHold mover(choice, dir.path());
    ASSERT_TRUE(mover.held());
    TrackIo t(path);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.file.open());
    EXPECT_EQ(errorCode(), 32) << errorText();
    const auto waited = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);
  }
  // The move over, the station starts.
  TrackIo t(path);
  EXPECT_TRUE(t.file.open()) << errorText();
}

TEST_P(SiteInUse, AStationWithAFileOpenKeepsAMoverOut) {
  TrackIo t(path);
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_FALSE(MoverHold(choice, dir.path()).held());
  t.file.close();
  // The server lets a closed session's locks go as its process ends: soon.
  bool free = false;
  for (int i = 0; i < 100 && !free; ++i) {
    free = MoverHold(choice, dir.path()).held();
    if (!free) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(free);
}

DESK_ON_BOTH_ENGINES(SiteInUse);

}  // namespace
}  // namespace dw
