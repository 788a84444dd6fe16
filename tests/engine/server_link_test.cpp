// The database engine's link to its server: what the server sees of each
// station, the server ending sessions (a vanished station's transaction, an
// administrator, restarts), the station connecting again by itself, and the
// messages for a server or schema it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/engine_choice.h"
#include "platform/engine/pg/pg_session.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/scratch_dir.h"
#include "tests/deskmove/run_program.h"
#include "tests/engine/track_io.h"
#include "tests/support/e2e_engines.h"
#include "tests/support/link_proxy.h"
#include "tests/support/own_cluster.h"

namespace dw {
namespace {

using engine::RecPos;
using test::assignment;
using test::TrackIo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A program name of this test process's own, so that its sessions can be
// told apart in pg_stat_activity from every other test's.
std::string ownProgramName() { return "desktest" + std::to_string(::getpid()); }

class ServerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setProgramName(ownProgramName());
    if (!test::engineUsable(choice)) return;
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.create()) << errorText();
  }
  void TearDown() override {
    engine::setWaitLimit(15s);
    engine::setServerWaitNotice({});
    engine::setProgramName("deskwatch");
  }
  // Ends every session of this process on the server, as an administrator
  // would, and waits (up to 5 s) until they are gone.
  void terminateOurSessions() {
    const std::string ours = "FROM pg_stat_activity WHERE application_name = '" + ownProgramName() + "'";
    ASSERT_EQ(choice.sql("SELECT pg_terminate_backend(pid) " + ours), "");
    for (int i = 0; i < 500 && test::serverText(choice.conninfo(), "SELECT count(*) " + ours) != "0\t\n"; ++i)
      ::usleep(10000);
  }
  test::EngineChoice choice{test::Engine::Database};
};

TEST_F(ServerLink, TheServerSeesTheProgramByName) {
  if (!test::engineUsable(choice)) return;
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(test::serverText(choice.conninfo(), "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" +
                                                    ownProgramName() + "'"),
            "1\t\n");
}

// A station that vanishes while holding a record (its link silent, its
// session still open on the server) keeps it no longer than about the wait
// limit: the server ends its transaction, the others go on, and the vanished
// station learns that its hold is gone (nothing of it was written).
TEST_F(ServerLink, AHoldLeftIdleIsEndedByTheServerAfterTheWaitLimit) {
  if (!test::engineUsable(choice)) return;
  RecPos pos = 0;
  {
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.open());
    ASSERT_TRUE(t.add(assignment(70000, 1)));
    pos = t.file.position();
  }
  engine::setWaitLimit(1s);
  TrackIo gone("TRACK.DAT"), other("TRACK.DAT");
  ASSERT_TRUE(gone.file.open());
  ASSERT_TRUE(gone.get(pos));
  ASSERT_TRUE(gone.file.hold());

  engine::setWaitLimit(10s);
  ASSERT_TRUE(other.file.open());
  ASSERT_TRUE(other.get(pos));
  const auto start = Clock::now();
  ASSERT_TRUE(other.file.hold()) << errorText();
  EXPECT_LT(Clock::now() - start, 5s);
  TrackRecord r = other.rec;
  r.DOC_NUMBER = 2;
  ASSERT_TRUE(other.put(r)) << errorText();

  r.DOC_NUMBER = 3;
  EXPECT_FALSE(gone.put(r));
  EXPECT_TRUE(connectionLost()) << errorCode() << " " << errorText();
  EXPECT_FALSE(gone.file.held());
  // Its next read connects anew and sees the other station's write.
  ASSERT_TRUE(gone.get(pos)) << errorText();
  EXPECT_EQ(gone.rec.DOC_NUMBER, 2);
}

TEST_F(ServerLink, ASessionEndedByAnAdministratorIsMadeAnewByTheNextOperation) {
  if (!test::engineUsable(choice)) return;
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open());
  ASSERT_TRUE(t.add(assignment(70000, 1)));
  const RecPos pos = t.file.position();

  // Idle: the next read, step and write go on as if nothing happened.
  terminateOurSessions();
  ASSERT_TRUE(t.get(pos)) << errorText();
  terminateOurSessions();
  EXPECT_EQ(t.file.count(), 1) << errorText();
  terminateOurSessions();
  t.file.setStart(0);
  ASSERT_TRUE(t.next()) << errorText();
  terminateOurSessions();
  ASSERT_TRUE(t.add(assignment(70001, 2))) << errorText();

  // Holding: the hold is gone with its session, and says so; nothing of it
  // was written, and the next hold works.
  ASSERT_TRUE(t.get(pos));
  ASSERT_TRUE(t.file.hold());
  terminateOurSessions();
  TrackRecord r = t.rec;
  r.DOC_NUMBER = 9;
  EXPECT_FALSE(t.put(r));
  EXPECT_TRUE(connectionLost()) << errorText();
  ASSERT_TRUE(t.file.hold()) << errorText();
  ASSERT_TRUE(t.get(pos));
  EXPECT_EQ(t.rec.DOC_NUMBER, 1);
  ASSERT_TRUE(t.put(r)) << errorText();
  EXPECT_EQ(t.file.count(), 2);
}

TEST_F(ServerLink, AStationGoesOnAcrossServerRestartsAndEndsWhenTheServerStaysAway) {
  if (!test::engineUsable(choice)) return;
  test::OwnCluster cluster;
  ASSERT_TRUE(cluster.started());
  ::setenv(engine::kDatabaseVariable, cluster.conninfo().c_str(), 1);
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.create()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  ASSERT_TRUE(t.add(assignment(70000, 1)));
  const RecPos pos = t.file.position();

  int reconnectNotices = 0;
  engine::setServerWaitNotice([&](engine::ServerWait what, std::chrono::milliseconds) {
    if (what == engine::ServerWait::Reconnect) ++reconnectNotices;
    return false;
  });
  for (const char* mode : {"fast", "immediate"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(cluster.script("restart", mode));
    ASSERT_TRUE(t.get(pos)) << errorText();
    ASSERT_TRUE(t.file.hold()) << errorText();
    TrackRecord r = t.rec;
    r.DOC_NUMBER += 1;
    ASSERT_TRUE(t.put(r)) << errorText();
  }
  ASSERT_TRUE(t.get(pos));
  EXPECT_EQ(t.rec.DOC_NUMBER, 3);

  // A server that stays away past the wait limit: the operation fails with
  // the reason, after the station tried for that long and said so.
  engine::setWaitLimit(1500ms);
  ASSERT_TRUE(cluster.script("stop"));
  const auto start = Clock::now();
  EXPECT_FALSE(t.get(pos));
  const auto took = Clock::now() - start;
  EXPECT_EQ(errorCode(), 3);
  EXPECT_EQ(errorText(), errtext::ServerNotReached);
  EXPECT_GE(took, 1500ms);
  EXPECT_LT(took, 6s);
  EXPECT_GT(reconnectNotices, 0);

  // Given up by the user: at once, and said so.
  engine::setWaitLimit(10s);
  engine::setServerWaitNotice([](engine::ServerWait, std::chrono::milliseconds) { return true; });
  const auto given = Clock::now();
  EXPECT_FALSE(t.get(pos));
  EXPECT_TRUE(serverGivenUp()) << errorText();
  EXPECT_LT(Clock::now() - given, 3s);
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
}

// A station whose link goes silent while it holds a record (its session
// still open on the server, its TCP connection still alive): the others save
// within about its wait limit, and the station itself gives up its own wait
// within the bound, saying so, and goes on once the link is back.
TEST_F(ServerLink, AFrozenLinkHoldsNoOneUpAndItsStationGivesUpWithinTheBound) {
  if (!test::engineUsable(choice)) return;
  test::LinkProxy proxy(test::tcpPort());
  ASSERT_NE(proxy.port(), 0);
  RecPos pos = 0;
  {
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.open());
    ASSERT_TRUE(t.add(assignment(70000, 1)));
    pos = t.file.position();
  }
  std::chrono::milliseconds told{-1};
  engine::setServerWaitNotice([&](engine::ServerWait what, std::chrono::milliseconds waited) {
    if (what == engine::ServerWait::Answer) told = waited;
    return false;
  });

  engine::setWaitLimit(1s);
  ::setenv(engine::kDatabaseVariable, test::conninfoThrough(proxy.port(), choice).c_str(), 1);
  TrackIo silent("TRACK.DAT");
  ASSERT_TRUE(silent.file.open()) << errorText();
  ASSERT_TRUE(silent.get(pos));
  ASSERT_TRUE(silent.file.hold());
  proxy.freeze();

  engine::setWaitLimit(10s);
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
  TrackIo other("TRACK.DAT");
  ASSERT_TRUE(other.file.open());
  ASSERT_TRUE(other.get(pos));
  const auto start = Clock::now();
  ASSERT_TRUE(other.file.hold()) << errorText();
  TrackRecord r = other.rec;
  r.DOC_NUMBER = 2;
  ASSERT_TRUE(other.put(r)) << errorText();
  EXPECT_LT(Clock::now() - start, 5s);

  engine::setWaitLimit(1s);
  const auto waiting = Clock::now();
  r.DOC_NUMBER = 3;
  EXPECT_FALSE(silent.put(r));
  EXPECT_TRUE(serverGivenUp()) << errorCode() << " " << errorText();
  EXPECT_LT(Clock::now() - waiting, 5s);
  EXPECT_GE(told, 0ms);  // the station was told it waits for the server
  EXPECT_FALSE(silent.file.held());

  proxy.thaw();
  ASSERT_TRUE(silent.get(pos)) << errorText();
  EXPECT_EQ(silent.rec.DOC_NUMBER, 2);
}

// A report's walk over a link with a delay pays for round trips, not for
// statements: inside a snapshot the counts, the snapshot's start and the
// walk's first batch share one, and the snapshot's end waits for none.
TEST_F(ServerLink, AReportsCountsAndWalkInASnapshotShareOneRoundTrip) {
  if (!test::engineUsable(choice)) return;
  test::LinkProxy proxy(test::tcpPort());
  ASSERT_NE(proxy.port(), 0);
  {
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.open());
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(t.add(assignment(70000 + i, i)));
  }
  ::setenv(engine::kDatabaseVariable, test::conninfoThrough(proxy.port(), choice).c_str(), 1);
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open()) << errorText();
  proxy.resetRoundTrips();
  ASSERT_TRUE(t.file.beginSnapshot()) << errorText();
  t.file.setReadAhead(true);
  ASSERT_TRUE(t.setBefore(0, assignment(70030, 0)));
  EXPECT_EQ(t.file.countBefore(0, assignment(70030, 0).image()), 30) << errorText();
  EXPECT_EQ(t.file.count(), 40) << errorText();
  int walked = 0;
  while (t.next()) EXPECT_EQ(t.rec.DATE, 70030 + walked++);
  EXPECT_EQ(errorCode(), 33) << errorText();
  EXPECT_EQ(walked, 10);
  EXPECT_EQ(proxy.roundTrips(), 1);
  ASSERT_TRUE(t.file.endSnapshot()) << errorText();

  // The end went out unanswered, and did end the snapshot: the session is
  // idle on the server, and this handle writes again.
  const std::string state = "SELECT state FROM pg_stat_activity WHERE application_name = '" + ownProgramName() + "'";
  for (int i = 0; i < 300 && test::serverText(choice.conninfo(), state) != "idle\t\n"; ++i) ::usleep(10000);
  EXPECT_EQ(test::serverText(choice.conninfo(), state), "idle\t\n");
  ASSERT_TRUE(t.add(assignment(70100, 100))) << errorText();
  EXPECT_EQ(t.file.count(), 41);
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
}

// A long walk in a snapshot has its next batch asked for while it works
// through the one before: every record once, in order, whether that batch
// is taken or dropped by a direct read meanwhile (and read again).
TEST_F(ServerLink, ALongSnapshotWalkReadsItsNextBatchAheadAndLosesNothing) {
  if (!test::engineUsable(choice)) return;
  constexpr int kRecords = 9000;  // more than a snapshot's first batch
  {
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.open());
    ASSERT_TRUE(t.file.beginBatch());
    for (int i = 1; i <= kRecords; ++i) ASSERT_TRUE(t.add(assignment(70000 + i, i)));
    ASSERT_TRUE(t.file.commitBatch());
  }
  for (const bool readBetween : {false, true}) {
    SCOPED_TRACE(readBetween ? "with a direct read" : "straight");
    TrackIo t("TRACK.DAT"), other("TRACK.DAT");
    ASSERT_TRUE(t.file.open());
    ASSERT_TRUE(other.file.open());
    ASSERT_TRUE(t.file.beginSnapshot());
    t.file.setReadAhead(true);
    ASSERT_TRUE(t.file.setStart(0));
    // The first walk's addition is in the second's picture, last by date.
    const int inPicture = kRecords + (readBetween ? 1 : 0);
    int n = 0;
    while (t.next()) {
      ++n;
      ASSERT_EQ(t.rec.DOC_NUMBER, n <= kRecords ? n : 0);
      if (n == 100) {
        ASSERT_TRUE(other.add(assignment(79999, 0)));  // after the picture: not met
      }
      if (readBetween && n == 2000) {
        // Not in the batch at hand: a read of its own, which leaves the point.
        ASSERT_TRUE(t.get(kRecords)) << errorText();
        EXPECT_EQ(t.rec.DOC_NUMBER, kRecords);
      }
    }
    EXPECT_EQ(errorCode(), 33) << errorText();
    EXPECT_EQ(n, inPicture);
    ASSERT_TRUE(t.file.endSnapshot());
    EXPECT_EQ(t.file.count(), inPicture + 1);
  }
}

// The connections of the files a program opens are made together, and each
// open takes one of them instead of making its own.
TEST_F(ServerLink, FilesOpenedOneAfterTheOtherTakeTheConnectionsMadeTogether) {
  if (!test::engineUsable(choice)) return;
  // Sessions end on the server a moment after their connections close.
  auto sessions = [&](const char* expected) {
    const std::string ours =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" + ownProgramName() + "'";
    std::string n;
    for (int i = 0; i < 300 && (n = test::serverText(choice.conninfo(), ours)) != expected; ++i) ::usleep(10000);
    return n;
  };
  engine::connectAhead(3);
  EXPECT_EQ(sessions("3\t\n"), "3\t\n");
  {
    TrackIo a("TRACK.DAT"), b("TRACK.DAT"), c("TRACK.DAT");
    ASSERT_TRUE(a.file.open()) << errorText();
    ASSERT_TRUE(b.file.open()) << errorText();
    ASSERT_TRUE(c.file.open()) << errorText();
    EXPECT_EQ(sessions("3\t\n"), "3\t\n");
    ASSERT_TRUE(a.add(assignment(70000, 1)));
    EXPECT_EQ(c.file.count(), 1);
  }
  EXPECT_EQ(sessions("0\t\n"), "0\t\n");
  // Made for another wait limit (the session's settings follow it): not
  // taken, and closed by the next making.
  engine::connectAhead(1);
  engine::setWaitLimit(2s);
  TrackIo d("TRACK.DAT");
  ASSERT_TRUE(d.file.open()) << errorText();
  EXPECT_EQ(sessions("2\t\n"), "2\t\n");
  engine::connectAhead(0);
  EXPECT_EQ(sessions("1\t\n"), "1\t\n");
}

// Connecting to a server that does not answer (its link silent) ends by the
// connect timeout, or sooner when the user gives the wait up.
TEST_F(ServerLink, ConnectingToASilentServerEndsByItsTimeoutOrWhenGivenUp) {
  if (!test::engineUsable(choice)) return;
  test::LinkProxy proxy(test::tcpPort());
  ASSERT_NE(proxy.port(), 0);
  proxy.freeze();
  const std::string through = test::conninfoThrough(proxy.port(), choice);

  ::setenv(engine::kDatabaseVariable, (through + " connect_timeout=2").c_str(), 1);
  auto start = Clock::now();
  {
    TrackIo t("TRACK.DAT");
    EXPECT_FALSE(t.file.open());
  }
  EXPECT_EQ(errorCode(), 3);
  EXPECT_EQ(errorText(), errtext::ServerNotReached);
  EXPECT_GE(Clock::now() - start, 2s);
  EXPECT_LT(Clock::now() - start, 4s);

  // The connections of a program's files made together wait for it once:
  // the open that follows says why at once.
  start = Clock::now();
  engine::connectAhead(3);
  {
    TrackIo t("TRACK.DAT");
    EXPECT_FALSE(t.file.open());
  }
  EXPECT_EQ(errorText(), errtext::ServerNotReached);
  EXPECT_LT(Clock::now() - start, 4s);

  int told = 0;
  engine::setServerWaitNotice([&](engine::ServerWait, std::chrono::milliseconds) { return ++told > 0; });
  ::setenv(engine::kDatabaseVariable, (through + " connect_timeout=20").c_str(), 1);
  start = Clock::now();
  {
    TrackIo t("TRACK.DAT");
    EXPECT_FALSE(t.file.open());
  }
  EXPECT_TRUE(serverGivenUp()) << errorCode() << " " << errorText();
  EXPECT_EQ(told, 1);
  EXPECT_LT(Clock::now() - start, 3s);

  // A setting naming a silent server before one that answers: given up
  // there too; waited for, passed over after its own timeout.
  const std::string both = "host=127.0.0.1,127.0.0.1 port=" + std::to_string(proxy.port()) + "," +
                           std::to_string(test::tcpPort()) +
                           " user=desk dbname=postgres options='-c search_path=" + choice.schema() + "'";
  ::setenv(engine::kDatabaseVariable, (both + " connect_timeout=20").c_str(), 1);
  start = Clock::now();
  {
    TrackIo t("TRACK.DAT");
    EXPECT_FALSE(t.file.open());
  }
  EXPECT_TRUE(serverGivenUp()) << errorCode() << " " << errorText();
  EXPECT_LT(Clock::now() - start, 3s);
  engine::setServerWaitNotice({});
  ::setenv(engine::kDatabaseVariable, (both + " connect_timeout=2").c_str(), 1);
  start = Clock::now();
  {
    TrackIo t("TRACK.DAT");
    EXPECT_TRUE(t.file.open()) << errorText();
  }
  EXPECT_GE(Clock::now() - start, 2s);
  EXPECT_LT(Clock::now() - start, 4s);
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
}

std::string portOf(const std::string& conninfo) {
  const auto at = conninfo.find("port=");
  return at == std::string::npos ? "" : conninfo.substr(at + 5, conninfo.find(' ', at) - at - 5);
}

// A primary with a synchronous streaming standby: the primary stops, the
// standby is promoted, and the station (whose setting names both servers)
// goes on on the new primary with every save it was told of.
TEST_F(ServerLink, AStationFollowsAPromotedStandbyWithEveryConfirmedSave) {
  if (!test::engineUsable(choice)) return;
  test::OwnCluster cluster;
  ASSERT_TRUE(cluster.started());
  ASSERT_TRUE(cluster.script("standby", "sync"));
  const std::string both = "host=127.0.0.1,127.0.0.1 port=" + portOf(cluster.conninfo()) + "," +
                           portOf(cluster.standbyConninfo()) +
                           " user=desk dbname=postgres target_session_attrs=read-write";
  ::setenv(engine::kDatabaseVariable, both.c_str(), 1);
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.create()) << errorText();
  ASSERT_TRUE(t.file.open()) << errorText();
  constexpr int kSaves = 20;
  for (int i = 1; i <= kSaves; ++i) ASSERT_TRUE(t.add(assignment(70000 + i, i)));
  ASSERT_TRUE(t.get(1));
  ASSERT_TRUE(t.file.hold());
  TrackRecord r = t.rec;
  r.TOTAL_TIME = 45;
  ASSERT_TRUE(t.put(r));

  ASSERT_TRUE(cluster.script("failover"));
  EXPECT_EQ(t.file.count(), kSaves) << errorText();
  ASSERT_TRUE(t.get(1)) << errorText();
  EXPECT_EQ(t.rec.TOTAL_TIME, 45);
  for (int i = 1; i <= kSaves; ++i) {
    ASSERT_TRUE(t.get(i)) << i << " " << errorText();
    EXPECT_EQ(t.rec.DOC_NUMBER, i);
  }
  // Saving goes on, on the promoted server.
  ASSERT_TRUE(t.file.hold()) << errorText();
  r = t.rec;
  r.TOTAL_TIME = 50;
  ASSERT_TRUE(t.put(r)) << errorText();
  EXPECT_EQ(test::serverText(cluster.standbyConninfo(), "SELECT count(*) FROM track WHERE total_time = 50"),
            "1\t\n");
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
}

TEST_F(ServerLink, AServerOrSchemaThatCannotBeUsedIsNamed) {
  if (!test::engineUsable(choice)) return;
  const std::string role = "desk_norights_" + std::to_string(::getpid());
  ASSERT_EQ(choice.sql("CREATE ROLE " + role + " LOGIN"), "");
  const std::string tcp = test::tcpConninfo(choice);
  struct Case {
    std::string setting;
    bool create;  // a new file, or one to open
    int code;
    std::string text;
  } cases[] = {
      {choice.conninfo() + " options='-c search_path=no_such_schema'", false, 3, "SCHEMA no_such_schema NOT FOUND"},
      {choice.conninfo() + " options='-c search_path=no_such_schema'", true, 3, "SCHEMA no_such_schema NOT FOUND"},
      {choice.conninfo() + " user=" + role, false, 5, "NO RIGHTS ON SCHEMA " + choice.schema()},
      {choice.conninfo() + " user=" + role, true, 5, "NO RIGHTS ON SCHEMA " + choice.schema()},
      {tcp + " sslmode=require", false, 3, errtext::NoSsl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + (c.create ? " (create)" : " (open)"));
    ::setenv(engine::kDatabaseVariable, c.setting.c_str(), 1);
    TrackIo t("TRACK.DAT");
    EXPECT_FALSE(c.create ? t.file.create() : t.file.open());
    EXPECT_EQ(errorCode(), c.code);
    EXPECT_EQ(errorText(), c.text);
  }

  // A server that takes no writes (a hot standby): reads work, a write says why.
  ::setenv(engine::kDatabaseVariable,
           (choice.conninfo() + " options='-c search_path=" + choice.schema() +
            " -c default_transaction_read_only=on'")
               .c_str(),
           1);
  {
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.open()) << errorText();
    EXPECT_EQ(t.file.count(), 0);
    EXPECT_FALSE(t.add(assignment(70000, 1)));
    EXPECT_EQ(errorCode(), 5);
    EXPECT_EQ(errorText(), errtext::ReadOnly);
  }
  // The report program names the table and the database, not a file.
  ::setenv(engine::kDatabaseVariable, (choice.conninfo() + " options='-c search_path=no_such_schema'").c_str(), 1);
  const test::Ran ran = test::runProgram(DESKPRNT_PATH, {"--report", "date"});
  EXPECT_EQ(ran.exitCode, 1) << ran.err;
  EXPECT_NE(ran.err.find("deskprnt: trcode in database postgres: SCHEMA no_such_schema NOT FOUND"), std::string::npos)
      << ran.err;
  ::setenv(engine::kDatabaseVariable, choice.conninfo().c_str(), 1);
  choice.sql("DROP ROLE " + role);
}

// libpq ignores a password file that others may read, with a warning on the
// terminal the programs draw on: such a file is kept from libpq altogether,
// and a missing password is blamed on its mode.
TEST(PasswordFile, OneOpenToOthersIsKeptFromLibpq) {
  test::ScratchDir home;
  const std::string file = home.path() + "/.pgpass";
  std::ofstream(file) << "*:*:*:*:secret\n";
  const char* oldHome = std::getenv("HOME");
  const std::string keep = oldHome ? oldHome : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::unsetenv("PGPASSFILE");
  for (mode_t mode : {0600, 0640, 0644}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    const engine::pg::ConnectKeywords k = engine::pg::connectKeywords("host=deskserver dbname=desk");
    const bool open = mode != 0600;
    EXPECT_EQ(k.passwordFileIgnored, open);
    bool passfileGiven = false;
    for (const std::string& key : k.keys) passfileGiven = passfileGiven || key == "passfile";
    EXPECT_EQ(passfileGiven, open);
    // A password in the setting needs no file.
    EXPECT_FALSE(engine::pg::connectKeywords("host=deskserver password=x").passwordFileIgnored);
  }
  if (oldHome) ::setenv("HOME", keep.c_str(), 1);
}

// A setting naming several servers is tried server by server, each alone
// with its own port; one whose order of trying only libpq knows is left to
// libpq.
TEST(EachHost, OneTryPerServerNamed) {
  struct Case {
    std::string setting;
    std::vector<std::string> tries;  // "host port" as the last keywords name them; {"-"}: the setting itself
  } cases[] = {
      {"host=db1 dbname=desk", {"-"}},
      {"host=db1,db2 port=5432,5433 dbname=desk", {"db1 5432", "db2 5433"}},
      {"host=db1,db2 port=6000", {"db1 6000", "db2 6000"}},
      {"host=db1,db2", {"db1 ", "db2 "}},
      {"postgresql://db1:7001,db2:7002/desk?target_session_attrs=read-write", {"db1 7001", "db2 7002"}},
      {"host=db1,db2 target_session_attrs=prefer-standby", {}},
      {"host=db1,db2 port=1,2,3", {}},
      {"host=db1,,db2", {}},
  };
  ::unsetenv("PGHOST");
  ::unsetenv("PGPORT");
  ::unsetenv("PGHOSTADDR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    engine::pg::ConnectKeywords k = engine::pg::connectKeywords(c.setting);
    k.addSetting(c.setting);
    const auto tries = engine::pg::eachHost(k, c.setting);
    std::vector<std::string> got;
    for (const auto& t : tries) {
      if (t.keys.size() == k.keys.size()) {
        got.push_back("-");
        continue;
      }
      std::string host, port;
      for (std::size_t i = k.keys.size(); i < t.keys.size(); ++i) {
        if (t.keys[i] == "host") host = t.values[i];
        if (t.keys[i] == "port") port = t.values[i];
      }
      got.push_back(host + " " + port);
    }
    EXPECT_EQ(got, c.tries);
  }
}

}  // namespace
}  // namespace dw
