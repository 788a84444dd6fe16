#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine_choice.h"
#include "platform/engine/record_file.h"
#include "platform/engine/record_store.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "tests/deskmove/run_program.h"
#include "tests/engine/engine_choice.h"

namespace dw::test {
namespace {

using engine::FileLayout;
using engine::RecordFile;

// One stored record: its image and memo, as the engine hands them out.
struct Stored {
  std::vector<std::uint8_t> image, memo;
  bool operator==(const Stored&) const = default;
};

const std::vector<const FileLayout*>& allLayouts() {
  static const std::vector<const FileLayout*> all{&trcodeLayout(), &trackLayout(), &clientsLayout()};
  return all;
}

std::unique_ptr<RecordFile> onDisk(const FileLayout& l, const TempDir& dir) {
  return std::make_unique<RecordFile>(engine::makeFileStore(l, (dir / l.fileName).string()));
}
std::unique_ptr<RecordFile> inDatabase(const FileLayout& l, const std::string& conninfo) {
  return std::make_unique<RecordFile>(engine::makeDatabaseStore(l, conninfo));
}

// Every record of a file in the order of its positions.
std::vector<Stored> contents(RecordFile& f) {
  std::vector<Stored> out;
  if (!f.open()) {
    ADD_FAILURE() << f.layout().label << ": " << errorText();
    return out;
  }
  std::vector<std::pair<engine::RecPos, Stored>> byPos;
  Stored s{std::vector<std::uint8_t>(f.layout().recordSize), std::vector<std::uint8_t>(f.layout().memoSize)};
  f.setStart(0);
  while (f.next(s.image, s.memo)) byPos.emplace_back(f.position(), s);
  EXPECT_EQ(errorCode(), 33) << errorText();
  f.close();
  std::sort(byPos.begin(), byPos.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [pos, rec] : byPos) out.push_back(rec);
  return out;
}

// Random records over every byte value a string field can hold, every memo
// byte, and finite numbers of any size; some records are copies of the one
// before them with another memo (equal keys, whose order must survive), and
// some are deleted again (gaps in the positions).
std::vector<Stored> fill(RecordFile& f, int n, unsigned seed) {
  const FileLayout& l = f.layout();
  std::mt19937 rng(seed);
  EXPECT_TRUE(f.create() && f.open() && f.beginBatch()) << errorText();
  Stored s{std::vector<std::uint8_t>(l.recordSize), std::vector<std::uint8_t>(l.memoSize)};
  std::vector<Stored> kept;
  for (int i = 0; i < n; ++i) {
    if (i % 4 != 1 || l.memoSize == 0) {
      for (const engine::FieldDesc& fd : l.fields) {
        if (fd.kind == engine::FieldKind::Real) {
          double v = std::ldexp(static_cast<double>(rng()) - 2147483648.0, static_cast<int>(rng() % 80) - 40);
          std::memcpy(&s.image[fd.offset], &v, sizeof v);
        } else {
          for (int b = 0; b < fd.width; ++b) s.image[fd.offset + b] = static_cast<std::uint8_t>(rng());
        }
      }
    }
    for (auto& b : s.memo) b = static_cast<std::uint8_t>(rng());
    EXPECT_TRUE(f.add(s.image, s.memo)) << errorText();
    if (i % 7 == 3) {
      EXPECT_TRUE(f.remove()) << errorText();
    } else {
      kept.push_back(s);
    }
  }
  EXPECT_TRUE(f.commitBatch()) << errorText();
  f.close();
  return kept;
}

struct Site {
  std::vector<std::vector<Stored>> files;  // in the order of allLayouts()
};

Site fillDirectory(const TempDir& dir, int n, unsigned seed) {
  Site site;
  for (const FileLayout* l : allLayouts()) site.files.push_back(fill(*onDisk(*l, dir), n, seed++));
  return site;
}

class DeskmoveTest : public ::testing::Test {
 protected:
  void SetUp() override { ready_ = engineUsable(db); }
  bool ready_ = false;
  EngineChoice db{Engine::Database};  // a schema of its own on the test cluster
  std::string conninfo() const { return db.conninfo(); }

  Ran move(const std::vector<std::string>& args) { return runProgram(DESKMOVE_PATH, args); }

  void expectDirectoryHolds(const TempDir& dir, const Site& site) {
    for (std::size_t i = 0; i < allLayouts().size(); ++i)
      EXPECT_EQ(contents(*onDisk(*allLayouts()[i], dir)), site.files[i]) << allLayouts()[i]->label;
  }
  void expectDatabaseHolds(const Site& site) {
    for (std::size_t i = 0; i < allLayouts().size(); ++i)
      EXPECT_EQ(contents(*inDatabase(*allLayouts()[i], conninfo())), site.files[i]) << allLayouts()[i]->label;
  }
};

TEST_F(DeskmoveTest, RoundTripKeepsEveryRecordAndMemoByteForByteInOrder) {
  if (!ready_) return;
  TempDir from, back;
  const Site site = fillDirectory(from, 60, 7);
  ASSERT_GT(site.files[1].size(), 40u);

  Ran in = move({"--into-database", conninfo(), from.str()});
  ASSERT_EQ(in.exitCode, 0) << in.err;
  EXPECT_EQ(in.err, "");
  EXPECT_NE(in.out.find("TRACK: " + std::to_string(site.files[1].size()) + " records copied"), std::string::npos) << in.out;
  expectDatabaseHolds(site);

  Ran out = move({"--from-database=" + conninfo(), back.str()});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  expectDirectoryHolds(back, site);
}

TEST_F(DeskmoveTest, EmptyFilesAndTheDesksDatabaseSettingAreEnough) {
  if (!ready_) return;
  TempDir from;
  for (const FileLayout* l : allLayouts()) ASSERT_TRUE(onDisk(*l, from)->create()) << errorText();
  // "" names the database of DESK_DATABASE, which the test's schema set.
  Ran r = move({"--into-database", "", from.str()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  expectDatabaseHolds(Site{{{}, {}, {}}});
}

TEST_F(DeskmoveTest, NonEmptyDestinationsAreRefusedUnlessReplaced) {
  if (!ready_) return;
  TempDir first, second;
  const Site old = fillDirectory(first, 20, 1);
  ASSERT_EQ(move({"--into-database", conninfo(), first.str()}).exitCode, 0);
  const Site fresh = fillDirectory(second, 30, 100);

  // Into a database that holds records: refused, and nothing changes.
  Ran refused = move({"--into-database", conninfo(), second.str()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("not empty"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("TRACK"), std::string::npos) << refused.err;
  expectDatabaseHolds(old);

  // Out of it into a directory that holds records: refused the same way.
  Ran refusedOut = move({"--from-database", conninfo(), second.str()});
  EXPECT_EQ(refusedOut.exitCode, 1);
  EXPECT_NE(refusedOut.err.find("not empty"), std::string::npos) << refusedOut.err;
  expectDirectoryHolds(second, fresh);

  Ran replaced = move({"--replace", "--into-database", conninfo(), second.str()});
  ASSERT_EQ(replaced.exitCode, 0) << replaced.err;
  expectDatabaseHolds(fresh);

  ASSERT_EQ(move({"--from-database", conninfo(), "--replace", first.str()}).exitCode, 0);
  expectDirectoryHolds(first, fresh);
}

TEST_F(DeskmoveTest, ATableOfAnotherProgramIsRefusedAndLeftAlone) {
  if (!ready_) return;
  TempDir from;
  fillDirectory(from, 10, 3);
  ASSERT_EQ(db.sql("CREATE TABLE " + clientsLayout().table + " (name text); INSERT INTO " + clientsLayout().table +
                   " VALUES ('theirs')"),
            "");
  Ran r = move({"--replace", "--into-database", conninfo(), from.str()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("CLIENTS"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("error 27"), std::string::npos) << r.err;
  EXPECT_EQ(serverText(conninfo(), "SELECT name FROM " + clientsLayout().table), "theirs\t\n");
  // Checked before anything was written: the files before it are not copied either.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(contents(*inDatabase(trcodeLayout(), conninfo())), std::vector<Stored>{});
  EXPECT_EQ(contents(*inDatabase(trackLayout(), conninfo())), std::vector<Stored>{});
}

TEST_F(DeskmoveTest, AMissingSourceFileStopsBeforeAnythingIsCopied) {
  if (!ready_) return;
  TempDir from;
  fillDirectory(from, 10, 3);
  std::filesystem::remove(from / trackLayout().fileName);
  Ran r = move({"--into-database", conninfo(), from.str()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("TRACK.DAT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("FILE NOT FOUND"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(from / trackLayout().fileName));
}

TEST(DeskmoveCommandLine, UnreachableServerIsAClearErrorWithoutAHang) {
  TempDir from;
  for (const FileLayout* l : allLayouts()) ASSERT_TRUE(onDisk(*l, from)->create()) << errorText();
  const auto t0 = std::chrono::steady_clock::now();
  // Port 1 on this host: nothing listens there.
  Ran r = runProgram(DESKMOVE_PATH, {"--into-database", "host=127.0.0.1 port=1 dbname=desk connect_timeout=5", from.str()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("deskmove: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("DATABASE SERVER NOT REACHED"), std::string::npos) << r.err;
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
}

TEST(DeskmoveCommandLine, WrongOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{}, "give --into-database or --from-database"},
      {{"/tmp"}, "give --into-database or --from-database"},
      {{"--into-database"}, "needs a connection string"},
      {{"--into-database", "dbname=a", "--from-database", "dbname=b"}, "once"},
      {{"--into-database", "dbname=a", "dir1", "dir2"}, "more than one directory"},
      {{"--into-database", "dbname=a", ""}, "directory name is empty"},
      {{"--replace=yes", "--into-database", "dbname=a"}, "takes no value"},
      {{"--into-database", "dbname=a", "--force"}, "unknown option '--force'"},
  };
  for (const Case& c : cases) {
    Ran r = runProgram(DESKMOVE_PATH, c.args);
    EXPECT_EQ(r.exitCode, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: deskmove"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(DeskmoveCommandLine, AnEmptyConnectionStringNeedsTheSetting) {
  ::unsetenv(engine::kDatabaseVariable);
  TempDir from;
  Ran r = runProgram(DESKMOVE_PATH, {"--into-database", "", from.str()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("DESK_DATABASE is not set"), std::string::npos) << r.err;
}

TEST(DeskmoveCommandLine, HelpTellsTheDirectionsAndExitCodes) {
  Ran r = runProgram(DESKMOVE_PATH, {"--help"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  for (const char* part : {"--into-database", "--from-database", "--replace", "Exit status: 0"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace dw::test
