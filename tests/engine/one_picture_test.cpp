// Reading a whole file from one snapshot while other processes move records
// across the key order: the engine's walk, the export and the date report
// meet every record exactly once, each in one version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/date.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "tests/engine/open_track.h"
#include "tests/deskmove/run_program.h"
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

class OnePicture : public test::NewTrackTest {
 protected:

};

// Records dated 70000 + i with DOC 1000 + i, added in that order.
void fill(const std::string& path, int n) {
  TrackIo t(path);
  ASSERT_TRUE(t.file.open()) << errorText();
  ASSERT_TRUE(t.file.beginBatch());
  for (int i = 0; i < n; ++i) ASSERT_TRUE(t.add(assignment(70000 + i, 1000 + i))) << errorText();
  ASSERT_TRUE(t.file.commitBatch());
}

// Another process moves the first record to the end of the date order and
// the last to the front, deletes one in the middle and adds one; it must
// never wait for the reader.
int moveRecordsElsewhere(const std::string& path, int n) {
  engine::setWaitLimit(2s);
  TrackIo t(path);
  if (!t.file.open()) return 10;
  if (!t.get(1)) return 11;
  TrackRecord r = t.rec;
  r.DATE = 90000;
  if (!t.put(r)) return 12;
  if (!t.get(n)) return 13;
  r = t.rec;
  r.DATE = 60000;
  if (!t.put(r)) return 14;
  if (!t.get(n / 2) || !t.file.remove()) return 15;
  if (!t.add(assignment(80000, 9999))) return 16;
  return 0;
}

// A walk by date that reads its first batch, lets another process move
// records, then reads on: the records it met, by position, with their dates.
std::multimap<RecPos, double> walkWhileMoving(const std::string& path, int n, bool snapshot) {
  std::multimap<RecPos, double> seen;
  TrackIo t(path);
  EXPECT_TRUE(t.file.open()) << errorText();
  if (snapshot) {
    EXPECT_TRUE(t.file.beginSnapshot()) << errorText();
  }
  t.file.setReadAhead(true, 16);
  EXPECT_TRUE(t.file.setStart(0));
  for (int i = 0; i < 16 && t.next(); ++i) seen.emplace(t.file.position(), t.rec.DATE);
  const pid_t pid = fork();
  if (pid == 0) _exit(moveRecordsElsewhere(path, n));
  EXPECT_EQ(exitCode(pid), 0);
  if (snapshot) {
    EXPECT_EQ(t.file.count(), n);
  }
  while (t.next()) seen.emplace(t.file.position(), t.rec.DATE);
  EXPECT_EQ(errorCode(), 33) << errorText();
  if (snapshot) {
    EXPECT_TRUE(t.file.endSnapshot()) << errorText();
  }
  return seen;
}

TEST_P(OnePicture, AWalkInASnapshotSeesTheFileAsItWasWhileAnotherProcessMovesRecords) {
  constexpr int kRecords = 300;
  fill(path, kRecords);
  const auto seen = walkWhileMoving(path, kRecords, true);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kRecords));
  RecPos expected = 1;
  for (const auto& [pos, date] : seen) {
    EXPECT_EQ(pos, expected) << "seen twice or left out";
    EXPECT_EQ(date, 70000 + pos - 1) << "record " << pos << " in another version";
    ++expected;
  }
  // After the snapshot, the file as it is now.
  TrackIo t(path);
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), kRecords);
  EXPECT_EQ(t.positionsInOrder(0).front(), kRecords);
}

TEST_P(OnePicture, WithoutASnapshotTheSameWalkMeetsAMovedRecordTwice) {
  // The fault a snapshot prevents, shown on the same moves.
  constexpr int kRecords = 300;
  fill(path, kRecords);
  const auto seen = walkWhileMoving(path, kRecords, false);
  EXPECT_EQ(seen.count(1), 2u);           // read first, then met again at its new place
  EXPECT_EQ(seen.count(kRecords), 0u);    // moved before the point: never met
}

TEST_P(OnePicture, ASnapshotIsForReadingOnlyAndEndsWithTheFile) {
  fill(path, 3);
  TrackIo t(path);
  ASSERT_TRUE(t.file.open());
  ASSERT_TRUE(t.file.beginSnapshot()) << errorText();
  EXPECT_TRUE(t.file.inSnapshot());
  EXPECT_FALSE(t.file.beginSnapshot());
  EXPECT_EQ(errorCode(), 5);
  ASSERT_TRUE(t.get(2));
  EXPECT_FALSE(t.file.hold());
  EXPECT_EQ(errorCode(), 5);
  EXPECT_FALSE(t.put(t.rec));
  EXPECT_EQ(errorCode(), 5);
  EXPECT_FALSE(t.add(assignment(1, 1)));
  EXPECT_FALSE(t.file.beginBatch());
  EXPECT_EQ(errorCode(), 5);
  EXPECT_EQ(t.file.count(), 3);
  t.file.close();
  EXPECT_FALSE(t.file.inSnapshot());
  ASSERT_TRUE(t.file.open());
  {
    engine::Snapshot one(t.file);
    ASSERT_TRUE(one.ok());
    EXPECT_FALSE(t.file.hold());
  }
  EXPECT_FALSE(t.file.inSnapshot());
  ASSERT_TRUE(t.file.hold()) << errorText();
  EXPECT_FALSE(t.file.beginSnapshot());  // not inside a hold
  EXPECT_EQ(errorCode(), 5);
  ASSERT_TRUE(t.file.release());
}

// ---- the programs, with a writer process saving all the time

// A writer moving records across the date order for as long as it lives:
// version v of DOC d is dated base + (d + v) % 13 and has TOTAL_TIME v.
pid_t startMovingWriter(const std::string& path, int n, double base) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  engine::setWaitLimit(5s);
  TrackIo t(path);
  if (!t.file.open()) _exit(10);
  for (int round = 1; round < 1000000; ++round) {
    const RecPos pos = 1 + (round * 7919) % n;
    if (!t.get(pos)) _exit(11);
    TrackRecord r = t.rec;
    r.TOTAL_TIME = r.TOTAL_TIME + 1;
    r.DATE = base + static_cast<int>(r.DOC_NUMBER + r.TOTAL_TIME) % 13;
    if (!t.put(r)) _exit(12);
  }
  _exit(0);
}

class ProgramsInOnePicture : public OnePicture {
 protected:
  static constexpr int kRecords = 6000;
  void SetUp() override {
    OnePicture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    base = todayDayNumber() - 12;
    {
      TrackIo t(path);
      ASSERT_TRUE(t.file.open());
      ASSERT_TRUE(t.file.beginBatch());
      for (int i = 0; i < kRecords; ++i) {
        TrackRecord r = assignment(base + (1000 + i) % 13, 1000 + i);
        ASSERT_TRUE(t.add(r));
      }
      ASSERT_TRUE(t.file.commitBatch());
    }
    for (const engine::FileLayout* l : {&clientsLayout(), &trcodeLayout()}) {
      engine::RecordFile f(*l, dir.file(l->fileName));
      ASSERT_TRUE(f.create()) << errorText();
    }
    writer = startMovingWriter(path, kRecords, base);
    // Let it get going before the program starts.
    std::this_thread::sleep_for(100ms);
  }
  void TearDown() override {
    if (writer > 0) {
      ::kill(writer, SIGKILL);
      exitCode(writer);
    }
    OnePicture::TearDown();
  }
  // Runs deskprnt in the data directory.
  test::Ran deskprnt(const std::vector<std::string>& args) {
    std::vector<std::string> all{"-c", "cd \"$0\" && exec \"$@\"", dir.path(), DESKPRNT_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return test::runProgram("/bin/sh", all);
  }
  // The writer must have been saving throughout, and still be.
  void expectWriterStillSaving() {
    int status = 0;
    EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the writer stopped early";
  }
  // Every DOC exactly once.
  static void expectEachOnce(const std::vector<int>& docs) {
    std::map<int, int> times;
    for (int d : docs) ++times[d];
    std::vector<int> twice, missing;
    for (const auto& [doc, t] : times)
      if (t > 1) twice.push_back(doc);
    for (int d = 1000; d < 1000 + kRecords; ++d)
      if (!times.count(d)) missing.push_back(d);
    if (!twice.empty()) ADD_FAILURE() << twice.size() << " records twice, e.g. DOC " << twice.front();
    if (!missing.empty()) ADD_FAILURE() << missing.size() << " records left out, e.g. DOC " << missing.front();
    EXPECT_EQ(docs.size(), static_cast<std::size_t>(kRecords));
  }

  double base = 0;
  pid_t writer = -1;
};

TEST_P(ProgramsInOnePicture, TheExportListsEveryRecordOnceInOneVersion) {
  for (int run = 0; run < 3; ++run) {
    const test::Ran r = deskprnt({"--export", "track", "--output", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);  // the header
    ASSERT_NE(line.find("DOC_NUMBER"), std::string::npos);
    // The columns this test reads: DATE is first, DOC_NUMBER and TOTAL_TIME
    // are found by name.
    std::vector<std::string> names;
    {
      std::stringstream h(line.substr(0, line.find('\r')));
      for (std::string c; std::getline(h, c, ',');) names.push_back(c);
    }
    const auto column = [&](const std::string& n) {
      return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
    };
    const std::size_t docCol = column("DOC_NUMBER"), timeCol = column("TOTAL_TIME"), dateCol = column("DATE");
    ASSERT_LT(std::max({docCol, timeCol, dateCol}), names.size());
    std::vector<int> docs;
    std::map<int, std::string> dateOf;  // the date each (doc % 13 + version % 13) must show
    while (std::getline(lines, line)) {
      std::vector<std::string> cells;
      std::stringstream c(line.substr(0, line.find('\r')));
      for (std::string cell; std::getline(c, cell, ',');) cells.push_back(cell);
      ASSERT_GT(cells.size(), std::max({docCol, timeCol, dateCol})) << line;
      const int doc = std::stoi(cells[docCol]);
      const int version = std::stoi(cells[timeCol]);
      docs.push_back(doc);
      // One version: the date the writer gave this very version.
      const int day = (doc + version) % 13;
      auto [it, fresh] = dateOf.emplace(day, cells[dateCol]);
      EXPECT_EQ(it->second, cells[dateCol]) << "DOC " << doc << " version " << version << " has another version's date";
    }
    expectEachOnce(docs);
  }
  expectWriterStillSaving();
}

TEST_P(ProgramsInOnePicture, TheDateReportPrintsEveryRecordOnce) {
  // The first line of a record: the date in columns 2-9, DOC in 23-26.
  const std::regex detail(R"(^ \d\d/\d\d/\d\d.{13} *(\d+) )");
  for (int run = 0; run < 3; ++run) {
    const test::Ran r = deskprnt({"--report", "date", "--output", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> docs;
    std::istringstream lines(r.out);
    std::smatch m;
    for (std::string line; std::getline(lines, line, '\n');) {
      std::string clean;
      for (char ch : line)
        if (ch != '\r' && ch != '\f') clean += ch;
      if (std::regex_search(clean, m, detail)) docs.push_back(std::stoi(m[1]));
    }
    expectEachOnce(docs);
  }
  expectWriterStillSaving();
}

DESK_ON_BOTH_ENGINES(OnePicture);
DESK_ON_BOTH_ENGINES(ProgramsInOnePicture);

}  // namespace
}  // namespace dw
