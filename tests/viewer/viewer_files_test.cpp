// The viewer's files: its line index in a shared folder, how much of the
// report it reads, and each failure of the report or the index ending the
// program through the error check with its own location.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/io_fault.h"
#include "platform/keys.h"
#include "reports/viewer/view.h"
#include "tests/viewer/viewer_fixture.h"

namespace dw::test {
namespace {

namespace fs = std::filesystem;

bool isIndex(const std::string& path) { return path.rfind("$T", 0) == 0; }

// A folder outside the one the viewer works in.
class OutsideDir {
 public:
  OutsideDir() {
    char tmpl[] = "/tmp/viewer_outside.XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    path_ = tmpl;
  }
  ~OutsideDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Names for the line index: `names` in turn, then none but the last.
void indexNamesAre(std::vector<std::string> names) {
  auto next = std::make_shared<std::size_t>(0);
  setViewerIndexNames([names, next] { return names[std::min(names.size() - 1, (*next)++)]; });
}

TEST_F(ViewerTest, TheLineIndexPassesOverNamesThatAreTakenAndFollowsNoLink) {
  OutsideDir outside;
  const fs::path precious = outside.path() / "precious.txt";
  writeFile(precious, "someone else's file");
  fs::create_symlink(precious, "$T111111.TMP");
  fs::create_symlink(outside.path() / "not-yet.txt", "$T222222.TMP");  // would create a file out there
  writeFile("$T333333.TMP", "another report");
  indexNamesAre({"$T111111.TMP", "$T222222.TMP", "$T333333.TMP", "$T444444.TMP"});
  writeFile("r.txt", numberedLines(200));

  const auto& s = view("r.txt", {key::CtrlPgDn});
  EXPECT_EQ(rowsValue(s[1]), "178-200");
  // The index was the free name, with every line in it.
  bool sawIndex = false;
  for (const TempFile& t : backend.tempsAtKeyWait[1])
    if (t.name == "$T444444.TMP") {
      sawIndex = true;
      EXPECT_EQ(t.size, 200u * 4);
    }
  EXPECT_TRUE(sawIndex);

  EXPECT_EQ(readFile(precious), "someone else's file");
  EXPECT_FALSE(fs::exists(outside.path() / "not-yet.txt"));
  EXPECT_TRUE(fs::is_symlink("$T111111.TMP"));
  EXPECT_EQ(fs::read_symlink("$T111111.TMP"), precious);
  EXPECT_TRUE(fs::is_symlink("$T222222.TMP"));
  EXPECT_EQ(readFile("$T333333.TMP"), "another report");
  EXPECT_FALSE(fs::exists("$T444444.TMP"));  // deleted on the way out
}

TEST_F(ViewerTest, TheFirstPageReadsOneSmallBlockAndTheWholeReportIsReadInLargeOnes) {
  std::string text;
  for (int i = 1; i <= 80'000; ++i) text += "\r Line " + std::to_string(i) + " of a report that goes on and on\r\n";
  writeFile("big.txt", text);
  int reads = 0;
  setIoFaultHook([&](const std::string& path, IoOp op) {
    if (path == "big.txt" && op == IoOp::Read) ++reads;
    return 0;
  });
  std::vector<int> readsAtWait;
  backend.atWait = [&](int) { readsAtWait.push_back(reads); };
  const auto& s = view("big.txt", {key::CtrlPgDn});
  EXPECT_EQ(rowsValue(s[1]), "79978-80000");
  ASSERT_EQ(readsAtWait.size(), 2u);
  EXPECT_EQ(readsAtWait[0], 1);
  const auto blocks = static_cast<int>(text.size() / (1024 * 1024)) + 1;
  EXPECT_LE(readsAtWait[1], 1 + blocks + 2);
}

// The viewer in a child process; `fault` is installed at key wait `at` (-1:
// before it starts). The child must end through the error check.
struct FaultCase {
  const char* name;
  std::string report;
  std::vector<int> keys;
  int at;
  IoFaultHook fault;
  const char* tag;
  const char* text;  // expected in the log line, or ""
};

void expectErrorCheck(ViewerBackend& backend, const FaultCase& c) {
  SCOPED_TRACE(c.name);
  writeFile("r.txt", c.report);
  fs::remove("ERROR.LOG");
  const ChildOutcome out = runInChild([&](int) {
    for (int k : c.keys) backend.pushKey(k);
    backend.pushKey(key::Enter);  // for the error box
    if (c.at < 0) setIoFaultHook(c.fault);
    backend.atWait = [&](int wait) {
      if (wait == c.at) setIoFaultHook(c.fault);
    };
    VIEW_("r.txt");
  });
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitCode, 1);
  const std::string log = readFile("ERROR.LOG");
  EXPECT_NE(log.find(std::string("\"") + c.tag + "\""), std::string::npos) << log;
  EXPECT_NE(log.find(c.text), std::string::npos) << log;
  EXPECT_TRUE(viewerTempFiles().empty());  // the index is deleted on that way out too
}

TEST_F(ViewerTest, EachFailureEndsTheProgramWithItsOwnLocation) {
  const auto failing = [](bool (*which)(const std::string&), IoOp op, int error) -> IoFaultHook {
    return [which, op, error](const std::string& path, IoOp o) { return which(path) && o == op ? error : 0; };
  };
  const auto report = [](const std::string& p) { return p == "r.txt"; };
  const auto index = [](const std::string& p) { return isIndex(p); };
  // Back to the top of a report read to its end, then a search: the lines
  // past the first pages come again from the index and the report.
  const std::vector<int> searchAgain = {key::CtrlPgDn, key::CtrlPgUp, key::ctrl('S'), '5', '0', '0', '0', key::Enter};
  const FaultCase cases[] = {
      {"index cannot be created", numberedLines(10), {}, -1, failing(index, IoOp::Create, EACCES), "VIEW_/177",
       "ACCESS DENIED"},
      {"index read again", numberedLines(10'000), searchAgain, 2, failing(index, IoOp::Read, EIO), "VIEW_/584", ""},
      {"line read again", numberedLines(10'000), searchAgain, 2, failing(report, IoOp::Read, EIO), "VIEW_/586", ""},
      {"new line", numberedLines(10'000), {key::CtrlPgDn}, 0, failing(report, IoOp::Read, EIO), "VIEW_/607", ""},
      {"index written, disk full", numberedLines(10), {}, -1, failing(index, IoOp::Write, ENOSPC), "VIEW_/620",
       "DISK FULL"},
      {"index written on the way to the end", numberedLines(100'000), {key::CtrlPgDn}, 0,
       failing(index, IoOp::Write, EIO), "VIEW_/620", ""},
  };
  for (const FaultCase& c : cases) expectErrorCheck(backend, c);
}

TEST_F(ViewerTest, WhenEveryNameIsTakenTheProgramEndsInsteadOfLooping) {
  writeFile("$T555555.TMP", "taken");
  indexNamesAre({"$T555555.TMP"});
  writeFile("r.txt", numberedLines(10));
  const ChildOutcome out = runInChild([&](int) {
    backend.pushKey(key::Enter);  // for the error box
    VIEW_("r.txt");
  });
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.exitCode, 1);
  const std::string log = readFile("ERROR.LOG");
  EXPECT_NE(log.find("\"VIEW_/177\""), std::string::npos) << log;
  EXPECT_NE(log.find("NO FREE TEMPORARY FILE NAME"), std::string::npos) << log;
  EXPECT_EQ(readFile("$T555555.TMP"), "taken");
}

}  // namespace
}  // namespace dw::test
