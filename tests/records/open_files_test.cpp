// G_OPENFILES on the headless screen: creating, sharing and rebuilding.
#include "records/open_files.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/screen.h"
#include "platform/error.h"
#include "platform/headless_backend.h"
#include "records/record_buffers.h"
#include "tests/engine/scratch_dir.h"

namespace dw {
namespace {

std::string line(const Grid& g, int row) {
  std::string s;
  for (int c = 1; c <= kCols; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}
bool lineInColours(const Grid& g, int row, std::uint8_t attr) {
  for (int c = 1; c <= kCols; ++c)
    if (g.at(row, c).attr != attr) return false;
  return true;
}

class OpenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    screen().reset();
    screen().setBackend(&backend);
    backend.recordFrames(true);
    resetRecordBuffers();
  }
  void TearDown() override {
    closeDataFiles();
    setOpenOrder(OpenOrder::Tracking);
    screen().setBackend(nullptr);
    screen().reset();
  }
  // The data files created in the directory, in the order they appeared.
  std::vector<std::string> creationOrder(OpenOrder order) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    inotify_add_watch(fd, dir.path().c_str(), IN_CREATE | IN_MOVED_TO);
    setOpenOrder(order);
    G_OPENFILES();
    std::vector<std::string> names;
    alignas(inotify_event) char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        std::string name = ev->len ? ev->name : "";
        if (name.size() > 4 && name.substr(name.size() - 4) == ".DAT") names.push_back(name);
        p += sizeof(inotify_event) + ev->len;
      }
    }
    close(fd);
    return names;
  }
  std::vector<std::string> line25Texts() const {
    std::vector<std::string> out;
    for (const Grid& g : backend.frames()) {
      const std::string s = line(g, 25);
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  }

  test::ScratchDir dir{true};
  HeadlessBackend backend;
};

TEST_F(OpenFiles, InAnEmptyDirectoryTheTrackingProgramCreatesTheFilesInItsOrder) {
  EXPECT_EQ(creationOrder(OpenOrder::Tracking), (std::vector<std::string>{"TRCODE.DAT", "TRACK.DAT", "CLIENTS.DAT"}));
  EXPECT_TRUE(TRCODE_FILE.isOpen() && TRACK_FILE.isOpen() && CLIENTS_FILE.isOpen());
  EXPECT_EQ(TRACK_FILE.count(), 0);
  EXPECT_EQ(line25Texts(), (std::vector<std::string>{centred("Sharing File: TRCODE", 80), centred("Sharing File: TRACK", 80),
                                                     centred("Sharing File: CLIENTS", 80)}));
}

TEST_F(OpenFiles, TheReportProgramCreatesThemInItsOwnOrder) {
  EXPECT_EQ(creationOrder(OpenOrder::Report), (std::vector<std::string>{"TRCODE.DAT", "CLIENTS.DAT", "TRACK.DAT"}));
  EXPECT_TRUE(TRCODE_FILE.isOpen() && TRACK_FILE.isOpen() && CLIENTS_FILE.isOpen());
}

TEST_F(OpenFiles, RunningAgainOnOpenFilesOnlySharesThem) {
  G_OPENFILES();
  const std::size_t before = backend.frames().size();
  G_OPENFILES();
  EXPECT_EQ(errorCode(), 0);
  for (std::size_t i = before; i < backend.frames().size(); ++i) {
    const std::string s = line(backend.frames()[i], 25);
    EXPECT_NE(s.find("Sharing File: "), std::string::npos) << s;
  }
  EXPECT_TRUE(TRACK_FILE.isOpen());
}

TEST_F(OpenFiles, KeysDroppedByHandAreRebuiltInReverseColours) {
  G_OPENFILES();
  for (int i = 0; i < 30; ++i) {
    TRACK_FILE.clearBuffer();
    TRA.DATE = 70000 + i % 4;
    TRA.DOC_NUMBER = 100 - i;
    TRA.FIXED = "NO";
    ASSERT_TRUE(TRACK_FILE.add());
  }
  closeDataFiles();
  ASSERT_EQ(test::shell("sqlite3 TRACK.DAT 'DROP INDEX track_super_key; DROP INDEX track_doc_key'"), 0);
  EXPECT_FALSE(TRACK_FILE.open());
  EXPECT_EQ(errorCode(), 46);

  const std::size_t start = backend.frames().size();
  G_OPENFILES();
  const auto& frames = backend.frames();
  std::size_t rebuilding = 0;
  for (std::size_t i = start; i < frames.size() && !rebuilding; ++i) {
    if (line(frames[i], 25) == centred("Rebuilding Key Files For TRACK", 80) && lineInColours(frames[i], 25, 0x70))
      rebuilding = i;
  }
  ASSERT_NE(rebuilding, 0u) << "no frame showed the rebuilding message in reverse colours";
  ASSERT_LT(rebuilding + 1, frames.size());
  EXPECT_EQ(line(frames[rebuilding + 1], 25), std::string(80, ' '));
  EXPECT_TRUE(lineInColours(frames[rebuilding + 1], 25, 0x07));
  EXPECT_EQ(screen().colors(), 0x07);

  for (Key k : {TRA_SUPER_KEY, TRA_DOC_KEY}) {
    int n = 0;
    TRACK_FILE.setStart(k);
    while (TRACK_FILE.next()) ++n;
    EXPECT_EQ(n, 30);
  }
}

TEST_F(OpenFiles, ADirectoryThatCannotBeWrittenEndsTheProgramWithTheReason) {
  // With no screen, the error check says why on standard error and ends with 1.
  chmod(dir.path().c_str(), 0555);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
    screen().setBackend(nullptr);
    G_OPENFILES();
    _exit(201);
  }
  close(err[1]);
  std::string said;
  char buf[256];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(said.find("ACCESS DENIED"), std::string::npos) << said;
  EXPECT_NE(access((dir.path() + "/TRCODE.DAT").c_str(), F_OK), 0);
}

TEST(Centred, TheExtraBlankOfAnOddSplitGoesInFront) {
  EXPECT_EQ(centred("Sharing File: TRACK", 80), std::string(31, ' ') + "Sharing File: TRACK" + std::string(30, ' '));
  EXPECT_EQ(centred("AB  ", 5), "  AB ");
  EXPECT_EQ(centred("", 3), "   ");
}

}  // namespace
}  // namespace dw
