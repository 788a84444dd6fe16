// A move cut off at any point (killed, a full disk, a lost connection)
// leaves the destination holding the old site or the new one, never a mix;
// and a site in use is copied as it was at one moment.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/settings.h"
#include "platform/io_fault.h"
#include "records/track_record.h"
#include "tests/engine/open_track.h"
#include "tests/deskmove/site_fixture.h"
#include "tools/deskmove/data_move.h"
#include "tools/deskmove/database_destination.h"
#include "tools/deskmove/directory_destination.h"

namespace dw::test {
namespace {

using namespace std::chrono_literals;

// What the move left, as the programs find it (opening undoes a cut-off
// move first).
std::vector<std::vector<Stored>> directorySite(const TempDir& dir) {
  std::vector<std::vector<Stored>> files;
  for (const FileLayout* l : allLayouts()) files.push_back(contents(*onDisk(*l, dir)));
  return files;
}
std::vector<std::vector<Stored>> databaseSite(const std::string& conninfo) {
  std::vector<std::vector<Stored>> files;
  for (const FileLayout* l : allLayouts()) files.push_back(contents(*inDatabase(*l, conninfo)));
  return files;
}

// Nothing of a move is left lying about in the folder but what the next
// move clears away.
void expectNoMarker(const TempDir& dir) { EXPECT_FALSE(std::filesystem::exists(dir / "DESKMOVE.RUN")); }

class WholeOrNothing : public DeskmoveTest {
 protected:
  // The move in this process, as deskmove makes it.
  move::MoveReport moveNow(bool intoDatabase, const TempDir& dir, bool replace = true) {
    std::vector<std::unique_ptr<RecordFile>> sources;
    for (const FileLayout* l : allLayouts())
      sources.push_back(intoDatabase ? onDisk(*l, dir) : inDatabase(*l, conninfo()));
    auto destination = intoDatabase ? move::makeDatabaseDestination(conninfo()) : move::makeDirectoryDestination(dir.str());
    return move::moveSite(sources, *destination, replace);
  }
  // The same in a child process that the seam kills at its `at`-th look;
  // its exit code (128 + 9 when killed there).
  int moveKilledAt(int at, bool intoDatabase, const TempDir& dir) {
    const pid_t pid = fork();
    if (pid == 0) {
      int looks = 0;
      setIoFaultHook([&](const std::string&, IoOp) {
        if (++looks == at) ::raise(SIGKILL);
        return 0;
      });
      _exit(moveNow(intoDatabase, dir).ok ? 0 : 1);
    }
    return exitCode(pid);
  }
  void TearDown() override { setIoFaultHook({}); }
};

TEST_F(WholeOrNothing, AMoveIntoAFolderKilledAnywhereLeavesTheOldSiteOrTheNew) {
  if (!ready_) return;
  TempDir source;
  const Site fresh = fillDirectory(source, 30, 11);
  ASSERT_EQ(move({"--into-database", conninfo(), source.str()}).exitCode, 0);
  int killed = 0;
  bool oldSeen = false, newSeen = false;
  for (int at = 1; at < 40; ++at) {
    TempDir dir;
    const Site old = fillDirectory(dir, 20, 3);
    const int rc = moveKilledAt(at, false, dir);
    ASSERT_TRUE(rc == 0 || rc == 128 + SIGKILL) << rc;
    const auto now = directorySite(dir);
    const bool isOld = now == old.files, isNew = now == fresh.files;
    EXPECT_TRUE(isOld || isNew) << "killed at look " << at << ": a mix of the two sites";
    expectNoMarker(dir);
    if (rc == 0) {
      EXPECT_TRUE(isNew);
      break;
    }
    ++killed;
    oldSeen |= isOld;
    newSeen |= isNew;
    // The next move goes through and clears what the cut-off one left.
    Ran again = move({"--replace", "--from-database", conninfo(), dir.str()});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    expectDirectoryHolds(dir, fresh);
    for (const auto& e : std::filesystem::directory_iterator(dir.str()))
      EXPECT_EQ(e.path().filename().string().find(".moving"), std::string::npos) << e.path();
  }
  // Cut off before the new files were in place and after: both outcomes met.
  EXPECT_GE(killed, 6);
  EXPECT_TRUE(oldSeen);
  EXPECT_TRUE(newSeen);
}

TEST_F(WholeOrNothing, AFullDiskAnywhereInAMoveIntoAFolderLeavesTheOldSite) {
  if (!ready_) return;
  TempDir source;
  const Site fresh = fillDirectory(source, 30, 11);
  ASSERT_EQ(move({"--into-database", conninfo(), source.str()}).exitCode, 0);
  int failures = 0;
  for (int at = 1; at < 40; ++at) {
    TempDir dir;
    const Site old = fillDirectory(dir, 20, 3);
    int looks = 0;
    setIoFaultHook([&](const std::string&, IoOp) { return ++looks == at ? ENOSPC : 0; });
    const move::MoveReport r = moveNow(false, dir);
    setIoFaultHook({});
    if (r.ok) {
      expectDirectoryHolds(dir, fresh);
      break;
    }
    ++failures;
    EXPECT_NE(r.problem.find("DISK FULL"), std::string::npos) << r.problem;
    expectNoMarker(dir);
    for (const auto& e : std::filesystem::directory_iterator(dir.str())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.find(".moving") == std::string::npos && name.find(".before-move") == std::string::npos) << name;
    }
    EXPECT_EQ(directorySite(dir), old.files) << "a full disk at look " << at;
  }
  EXPECT_GE(failures, 6);
}

TEST_F(WholeOrNothing, AMoveIntoADatabaseKilledOrFailedAnywhereLeavesTheOldSite) {
  if (!ready_) return;
  TempDir oldSource, source;
  const Site old = fillDirectory(oldSource, 20, 3);
  ASSERT_EQ(move({"--into-database", conninfo(), oldSource.str()}).exitCode, 0);
  // Enough records for the load to be looked in on while it runs.
  const Site fresh = fillDirectory(source, 2500, 11);
  int killed = 0;
  for (int at = 1; at < 20; ++at) {
    const int rc = moveKilledAt(at, true, source);
    ASSERT_TRUE(rc == 0 || rc == 128 + SIGKILL) << rc;
    if (rc == 0) {
      expectDatabaseHolds(fresh);
      break;
    }
    ++killed;
    EXPECT_EQ(databaseSite(conninfo()), old.files) << "killed at look " << at;
    int looks = 0;
    setIoFaultHook([&](const std::string&, IoOp) { return ++looks == at ? ENOSPC : 0; });
    const move::MoveReport r = moveNow(true, source);
    setIoFaultHook({});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.problem.find("DISK FULL"), std::string::npos) << r.problem;
    EXPECT_EQ(databaseSite(conninfo()), old.files) << "a full disk at look " << at;
  }
  EXPECT_GE(killed, 3);
}

TEST_F(WholeOrNothing, AConnectionLostDuringTheLoadLeavesTheOldSite) {
  if (!ready_) return;
  TempDir oldSource, source;
  const Site old = fillDirectory(oldSource, 20, 3);
  ASSERT_EQ(move({"--into-database", conninfo(), oldSource.str()}).exitCode, 0);
  fillDirectory(source, 2500, 11);
  // The loading session goes by a name of its own, so that ending it leaves
  // the moves of tests running beside this one alone.
  const std::string name = "deskmove-cut-" + std::to_string(::getpid());
  std::string cut;
  setIoFaultHook([&](const std::string&, IoOp) {
    // The server ends the loading session, as a network failure would.
    if (cut.empty())
      cut = serverText(conninfo(), "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE 'COPY%' "
                                   "AND application_name = '" + name + "'");
    return 0;
  });
  std::vector<std::unique_ptr<RecordFile>> sources;
  for (const FileLayout* l : allLayouts()) sources.push_back(onDisk(*l, source));
  const auto destination = move::makeDatabaseDestination(conninfo() + " application_name=" + name);
  const move::MoveReport r = move::moveSite(sources, *destination, true);
  setIoFaultHook({});
  EXPECT_EQ(cut, "t\t\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.problem.find("DATABASE CONNECTION LOST"), std::string::npos) << r.problem;
  EXPECT_EQ(databaseSite(conninfo()), old.files);
}

// ---- a site in use

// Version v of DOC d is dated 70000 + (d + v) % 13 and has TOTAL_TIME v.
TrackRecord versioned(int doc, int version) {
  TrackRecord r;
  r.DOC_NUMBER = doc;
  r.TOTAL_TIME = version;
  r.DATE = 70000 + (doc + version) % 13;
  r.FIXED = "NO";
  r.PROBLEM = "Printer jams";
  return r;
}

// Copies a site of versioned assignments while a station saves all the
// time, moving records across the key order; the copy must hold every
// record once, each in one version.
void copyWhileAStationSaves(const std::string& conninfo, bool fromDatabase) {
  TempDir source, target;
  const TempDir& from = fromDatabase ? target : source;
  constexpr int kRecords = 6000;
  auto sourceFile = [&](const FileLayout& l) { return fromDatabase ? inDatabase(l, conninfo) : onDisk(l, source); };
  for (const FileLayout* l : allLayouts()) ASSERT_TRUE(sourceFile(*l)->create()) << errorText();
  {
    auto track = sourceFile(trackLayout());
    ASSERT_TRUE(track->open() && track->beginBatch());
    for (int i = 0; i < kRecords; ++i) {
      auto img = versioned(1000 + i, 0).image();
      ASSERT_TRUE(track->add(img, {}));
    }
    ASSERT_TRUE(track->commitBatch());
  }
  const pid_t writer = fork();
  if (writer == 0) {
    engine::setWaitLimit(5s);
    auto track = sourceFile(trackLayout());
    if (!track->open()) _exit(10);
    std::vector<std::uint8_t> image(trackLayout().recordSize);
    for (int round = 1;; ++round) {
      const engine::RecPos pos = 1 + (round * 7919) % kRecords;
      if (!track->getByPosition(pos, image, {})) _exit(11);
      TrackRecord r;
      r.decode(std::span<const std::uint8_t, TrackRecord::kSize>(image.data(), TrackRecord::kSize));
      auto next = versioned(static_cast<int>(r.DOC_NUMBER), static_cast<int>(r.TOTAL_TIME) + 1).image();
      if (!track->put(next, {})) _exit(12);
    }
  }
  std::this_thread::sleep_for(100ms);
  Ran r = runProgram(DESKMOVE_PATH, {fromDatabase ? "--from-database" : "--into-database", conninfo,
                                     (fromDatabase ? target : source).str()});
  int status = 0;
  EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the station stopped saving";
  ::kill(writer, SIGKILL);
  exitCode(writer);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::map<int, int> times;
  int inconsistent = 0;
  auto copy = fromDatabase ? onDisk(trackLayout(), from) : inDatabase(trackLayout(), conninfo);
  for (const Stored& s : contents(*copy)) {
    TrackRecord rec;
    rec.decode(std::span<const std::uint8_t, TrackRecord::kSize>(s.image.data(), TrackRecord::kSize));
    const int doc = static_cast<int>(rec.DOC_NUMBER);
    ++times[doc];
    inconsistent += !(rec == versioned(doc, static_cast<int>(rec.TOTAL_TIME)));
  }
  EXPECT_EQ(times.size(), static_cast<std::size_t>(kRecords));
  int twice = 0;
  for (const auto& [doc, n] : times) twice += n > 1;
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(inconsistent, 0);
}

TEST_F(WholeOrNothing, AFolderInUseIsCopiedAsItWasAtOneMoment) {
  if (!ready_) return;
  copyWhileAStationSaves(conninfo(), false);
}

TEST_F(WholeOrNothing, ADatabaseInUseIsCopiedAsItWasAtOneMoment) {
  if (!ready_) return;
  copyWhileAStationSaves(conninfo(), true);
}

}  // namespace
}  // namespace dw::test
