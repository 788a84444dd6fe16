// Real tracking programs on a database server that is restarted under them
// (as an administrator does: fast, and immediate as after a crash): a
// station idle in a list, one in a form with changes, and one saving while
// the restart happens all go on by themselves, and no save is lost.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/engine_choice.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/track_io.h"
#include "tests/support/deskmain_screens.h"
#include "tests/support/own_cluster.h"
#include "tests/support/pty_screen.h"
#include "tests/support/temp_dir.h"

namespace dw {
namespace {

using test::onScreen;
using test::openTheList;
using test::quit;
using test::addFirstAssignment;

namespace fs = std::filesystem;

// Another station's hold on every assignment, kept by a session of its own
// until the server ends it.
class RowLock {
 public:
  explicit RowLock(const std::string& conninfo) : c_(PQconnectdb(conninfo.c_str())) {
    PQclear(PQexec(c_, "BEGIN"));
    PGresult* r = PQexec(c_, "SELECT pos FROM track FOR UPDATE");
    held_ = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0;
    PQclear(r);
  }
  ~RowLock() { PQfinish(c_); }
  bool held() const { return held_; }

 private:
  PGconn* c_;
  bool held_ = false;
};

TEST(ServerRestartE2e, StationsInAListInAFormAndSavingGoOnAcrossRestarts) {
  test::EngineChoice shared(test::Engine::Database);  // the test runs where the cluster fixture does
  if (!test::engineUsable(shared)) return;
  test::OwnCluster cluster;
  ASSERT_TRUE(cluster.started());
  ::setenv(engine::kDatabaseVariable, cluster.conninfo().c_str(), 1);
  test::TempDir dir;

  // Station a adds the first assignment and stays in the list.
  test::PtyScreen a;
  ASSERT_TRUE(a.start(DESKMAIN_PATH, {}, dir.str()));
  openTheList(a);
  addFirstAssignment(a);

  // Station b opens it and types a change it has not saved.
  test::PtyScreen b;
  ASSERT_TRUE(b.start(DESKMAIN_PATH, {}, dir.str()));
  openTheList(b);
  ASSERT_TRUE(b.waitForText(" 7/03/94")) << b.screenText();
  b.sendKey(key::Enter);
  ASSERT_TRUE(b.waitForText("Record will be Changed")) << b.screenText();
  b.sendKeys({key::Enter, '5'});

  ASSERT_TRUE(cluster.script("restart", "fast"));

  // The list goes on: a form opens from it and closes.
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText("Record will be Changed")) << a.screenText();
  a.sendKey(key::F2);
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Record will be Changed"); })) << a.screenText();
  // The form's change is saved.
  b.sendKey(key::F10);
  ASSERT_TRUE(b.waitFor([&] { return !onScreen(b, "Record will be Changed"); }, std::chrono::seconds(20)))
      << b.screenText();

  // Station a saves while another station holds the record; the server
  // restarts (as after a crash) during the wait, ending both sessions: a's
  // save is made again on a new connection and goes through.
  a.sendKey(key::Enter);
  ASSERT_TRUE(a.waitForText("Record will be Changed")) << a.screenText();
  a.sendKeys({key::Enter, key::Enter, '4'});  // the LAN
  {
    RowLock other(cluster.conninfo());
    ASSERT_TRUE(other.held());
    a.sendKey(key::F10);
    ASSERT_TRUE(a.waitForText("Waiting for another station...")) << a.screenText();
    ASSERT_TRUE(cluster.script("restart", "immediate"));
  }
  ASSERT_TRUE(a.waitFor([&] { return !onScreen(a, "Record will be Changed"); }, std::chrono::seconds(30)))
      << a.screenText();

  quit(a);
  quit(b);
  EXPECT_FALSE(fs::exists(dir / "ERROR.LOG"));

  test::TrackIo track("TRACK.DAT");
  ASSERT_TRUE(track.file.open()) << errorText();
  ASSERT_EQ(track.file.count(), 1);
  ASSERT_TRUE(track.get(1));
  EXPECT_EQ(track.rec.PRIORITY, 5);  // b's save
  EXPECT_EQ(track.rec.LAN, 4);       // a's save, on top of it
  ::unsetenv(engine::kDatabaseVariable);
}

}  // namespace
}  // namespace dw
