// What only the database engine has: a server that can be away or go away,
// row locks, and its connection string.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/settings.h"
#include "platform/error.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/track_io.h"

namespace dw {
namespace {

using engine::RecPos;
using test::assignment;
using test::TrackIo;
using namespace std::chrono_literals;

class OnDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::engineUsable(choice)) return;
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.create()) << errorText();
  }
  void TearDown() override { engine::setWaitLimit(15s); }

  RecPos addOne(TrackIo& t, double doc) {
    EXPECT_TRUE(t.add(assignment(70000, doc))) << errorText();
    return t.file.position();
  }

  test::EngineChoice choice{test::Engine::Database};
};

// A TCP port on this machine with nothing listening.
int closedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

TEST(DatabaseSetting, AServerThatIsNotThereGives3WithinTheWaitLimit) {
  struct Case {
    std::string setting;
    std::string text;
  };
  const Case cases[] = {
      {"host=127.0.0.1 port=" + std::to_string(closedPort()) + " dbname=desk", "DATABASE SERVER NOT REACHED"},
      // A host that never answers: given up after the wait limit.
      {"host=192.0.2.1 port=5432 dbname=desk", "DATABASE SERVER NOT REACHED"},
      {"host=127.0.0.1 port=5432 dbname", "INVALID DESK_DATABASE SETTING"},
  };
  engine::setWaitLimit(2s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ::setenv(engine::kDatabaseVariable, c.setting.c_str(), 1);
    TrackIo t("TRACK.DAT");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(t.file.open());
    EXPECT_EQ(errorCode(), 3);
    EXPECT_EQ(errorText(), c.text);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_FALSE(t.file.create());
    EXPECT_EQ(errorCode(), 3);
  }
  ::unsetenv(engine::kDatabaseVariable);
  engine::setWaitLimit(15s);
}

TEST_F(OnDatabase, AnUnknownDatabaseOrRoleIsReportedAsSuch) {
  const std::string base = choice.conninfo();
  const struct {
    std::string extra;
    int code;
  } cases[] = {{" dbname=no_such_database", 3}, {" user=no_such_role", 5}};
  for (const auto& c : cases) {
    ::setenv(engine::kDatabaseVariable, (base + c.extra).c_str(), 1);
    TrackIo t("TRACK.DAT");
    EXPECT_FALSE(t.file.open()) << c.extra;
    EXPECT_EQ(errorCode(), c.code) << c.extra << " " << errorText();
  }
}

TEST_F(OnDatabase, StationsHoldingDifferentRecordsNeverWaitForEachOther) {
  TrackIo a("TRACK.DAT"), b("TRACK.DAT");
  ASSERT_TRUE(a.file.open());
  ASSERT_TRUE(b.file.open());
  const RecPos first = addOne(a, 1);
  const RecPos second = addOne(a, 2);
  engine::setWaitLimit(200ms);

  ASSERT_TRUE(a.get(first));
  ASSERT_TRUE(a.file.hold());
  ASSERT_TRUE(b.get(second));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(b.file.hold()) << errorText();
  TrackRecord r = b.rec;
  r.TOTAL_TIME = 30;
  ASSERT_TRUE(b.put(r)) << errorText();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms);
  // Nor does a station adding a record.
  ASSERT_TRUE(b.add(assignment(70001, 3)));

  // The held record itself: 43 to hold it, 32 to write it without a hold.
  ASSERT_TRUE(b.get(first));
  EXPECT_FALSE(b.file.hold());
  EXPECT_EQ(errorCode(), 43);
  ASSERT_TRUE(b.get(first));
  EXPECT_FALSE(b.put(b.rec));
  EXPECT_EQ(errorCode(), 32);
  ASSERT_TRUE(a.file.release());
  ASSERT_TRUE(b.get(first));
  ASSERT_TRUE(b.file.hold()) << errorText();
  ASSERT_TRUE(b.file.release());
}

TEST_F(OnDatabase, AConnectionLostDuringAHoldWritesNothingAndTheNextOperationConnectsAgain) {
  const std::string name = "station_" + std::to_string(::getpid());
  ::setenv(engine::kDatabaseVariable, (choice.conninfo() + " application_name=" + name).c_str(), 1);
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open());
  const RecPos pos = addOne(t, 1);
  ASSERT_TRUE(t.file.hold());
  ASSERT_TRUE(t.get(pos));
  ASSERT_EQ(choice.sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" + name + "'"), "");

  TrackRecord r = t.rec;
  r.DOC_NUMBER = 99;
  EXPECT_FALSE(t.put(r));
  EXPECT_EQ(errorCode(), 14);
  EXPECT_EQ(errorText(), "DATABASE CONNECTION LOST");
  EXPECT_FALSE(t.file.held());

  // The station goes on: a new connection, and the record as it was.
  ASSERT_TRUE(t.get(pos)) << errorText();
  EXPECT_EQ(t.rec.DOC_NUMBER, 1);
  ASSERT_TRUE(t.file.hold()) << errorText();
  ASSERT_TRUE(t.put(r)) << errorText();
  ASSERT_TRUE(t.get(pos));
  EXPECT_EQ(t.rec.DOC_NUMBER, 99);
}

TEST_F(OnDatabase, TablesGoIntoTheSchemaTheConnectionNames) {
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open());
  addOne(t, 7);
  const std::string& setting = choice.conninfo();
  const std::size_t at = setting.find("search_path=") + 12;
  const std::string schema = setting.substr(at, setting.find('\'', at) - at);
  // The record and TRACK's identity row are in the named schema, none in public.
  EXPECT_EQ(test::serverText(setting, "SELECT to_regclass('public.track') IS NULL, (SELECT count(*) FROM " + schema +
                                          ".track), (SELECT count(*) FROM " + schema +
                                          ".deskwatch_files WHERE file = 'TRACK')"),
            "t\t1\t1\t\n");
}

TEST_F(OnDatabase, CountsFoldedWhileStationsAddAtOnceLoseNothing) {
  // Four stations add records one statement each: the rows of changes are
  // folded as they go, by whichever station's turn it is.
  constexpr int kStations = 4;
  constexpr int kEach = 150;
  std::vector<pid_t> pids;
  for (int s = 0; s < kStations; ++s) {
    const pid_t pid = fork();
    if (pid == 0) {
      TrackIo t("TRACK.DAT");
      if (!t.file.open()) _exit(1);
      for (int i = 0; i < kEach; ++i)
        if (!t.add(assignment(70000 + i, s * 1000 + i))) _exit(2);
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), kStations * kEach);
  const std::string rows = test::serverText(choice.conninfo(), "SELECT count(*), sum(n) FROM deskwatch_counts WHERE file = 'TRACK'");
  EXPECT_LT(std::stoi(rows), kStations * kEach / 4) << rows;  // folded, not one row per add
  EXPECT_EQ(rows.substr(rows.find('\t') + 1), std::to_string(kStations * kEach) + "\t\n");
  // Emptying the table at the server ends at 0 too.
  EXPECT_EQ(choice.sql("TRUNCATE track"), "");
  EXPECT_EQ(t.file.count(), 0);
}

// A bulk load adds one row of changes when it commits, not one per record;
// until then the batch's own count says what it has done, and a batch that
// never commits leaves the count as it was.
TEST_F(OnDatabase, ABatchWritesItsCountAsOneRowWhenItCommits) {
  auto rows = [&] {
    return test::serverText(choice.conninfo(), "SELECT count(*), sum(n) FROM deskwatch_counts WHERE file = 'TRACK'");
  };
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open());
  const std::string before = rows();
  ASSERT_TRUE(t.file.beginBatch());
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(t.add(assignment(70000 + i % 7, i))) << errorText();
  EXPECT_EQ(t.file.count(), 300);
  EXPECT_EQ(t.file.countBefore(1, assignment(0, 100).image()), 100);  // by DOC number
  EXPECT_EQ(rows(), before);  // nothing written yet
  ASSERT_TRUE(t.file.commitBatch()) << errorText();
  EXPECT_EQ(t.file.count(), 300);
  const std::string after = rows();
  EXPECT_LE(std::stoi(after), std::stoi(before) + 1) << after;
  EXPECT_EQ(after.substr(after.find('\t') + 1), "300\t\n");

  ASSERT_TRUE(t.file.beginBatch());
  addOne(t, 1000);
  ASSERT_TRUE(t.file.removeAll());
  EXPECT_EQ(t.file.count(), 0);
  t.file.close();  // not committed
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), 300);
  EXPECT_EQ(rows(), after);

  // Outside a batch each statement counts for itself, as before.
  addOne(t, 1001);
  EXPECT_EQ(t.file.count(), 301);

  // Rebuilding keys inside a batch seeds the count with the batch's own
  // records; what the batch does after it still counts once.
  ASSERT_TRUE(t.file.beginBatch());
  for (int i = 0; i < 5; ++i) addOne(t, 2000 + i);
  ASSERT_TRUE(t.file.rebuildKeys()) << errorText();
  EXPECT_EQ(t.file.count(), 306);
  addOne(t, 3000);
  addOne(t, 3001);
  ASSERT_TRUE(t.file.commitBatch()) << errorText();
  EXPECT_EQ(t.file.count(), 308);
  t.file.close();
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), 308);
}

TEST_F(OnDatabase, ATableFromBeforeTheCountGetsItOnOpeningAndARebuildSeedsItAgain) {
  {
    TrackIo t("TRACK.DAT");
    ASSERT_TRUE(t.file.open());
    for (int i = 0; i < 5; ++i) addOne(t, i);
  }
  ASSERT_EQ(choice.sql("DROP TABLE deskwatch_counts; DROP FUNCTION deskwatch_count_rows() CASCADE; "
                       "DROP FUNCTION deskwatch_count_emptied() CASCADE"),
            "");
  TrackIo t("TRACK.DAT");
  ASSERT_TRUE(t.file.open()) << errorText();
  EXPECT_EQ(t.file.count(), 5);
  addOne(t, 9);
  EXPECT_EQ(t.file.count(), 6);
  EXPECT_EQ(t.file.countBefore(1, assignment(0, 9).image()), 5);  // by DOC number

  // A count gone wrong (changed by hand) is put right by rebuilding keys.
  ASSERT_EQ(choice.sql("INSERT INTO deskwatch_counts (file, n) VALUES ('TRACK', 40)"), "");
  EXPECT_EQ(t.file.count(), 46);
  ASSERT_TRUE(t.file.rebuildKeys()) << errorText();
  EXPECT_EQ(t.file.count(), 6);
}

TEST_F(OnDatabase, ASideTableOfAnotherProgramIsRefusedAndLeftAlone) {
  ASSERT_EQ(choice.sql("DROP TABLE deskwatch_counts; CREATE TABLE deskwatch_counts (file text, total int); "
                       "INSERT INTO deskwatch_counts VALUES ('theirs', 7)"),
            "");
  TrackIo t("TRACK.DAT");
  EXPECT_FALSE(t.file.open());
  EXPECT_EQ(errorCode(), 27);
  EXPECT_FALSE(t.file.rebuildKeys());
  EXPECT_EQ(errorCode(), 27);
  EXPECT_EQ(test::serverText(choice.conninfo(), "SELECT * FROM deskwatch_counts"), "theirs\t7\t\n");
}

}  // namespace
}  // namespace dw
