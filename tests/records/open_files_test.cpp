// G_OPENFILES on the headless screen: creating, sharing and rebuilding.
#include "records/open_files.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/screen.h"
#include "common/shutdown.h"
#include "platform/error.h"
#include "platform/headless_backend.h"
#include "records/record_buffers.h"
#include "tests/engine/scratch_dir.h"

namespace dw {
namespace {

// Builds the text of one screen row from columns 1 to kCols of a frame, one character per cell.
std::string line(const Grid& g, int row) {
  std::string s;
  for (int c = 1; c <= kCols; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}
// True only when every cell of the row carries attr. This tells a row drawn wholly in one
// attribute apart from one that is partly coloured.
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
    // The descriptor is non-blocking, so the read loop below stops once the queued events are
    // drained instead of waiting. The watch is added before G_OPENFILES runs, so every creation
    // during it is queued.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    // IN_MOVED_TO also catches a file made under another name and renamed into place.
    inotify_add_watch(fd, dir.path().c_str(), IN_CREATE | IN_MOVED_TO);
    setOpenOrder(order);
    G_OPENFILES();
    std::vector<std::string> names;
    // The buffer is cast to inotify_event below, so it needs that type's alignment.
    alignas(inotify_event) char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<inotify_event*>(p);
        std::string name = ev->len ? ev->name : "";
        // Only names ending ".DAT" are kept. "TRACK.DAT-wal", for example, ends in "-wal" and is
        // skipped.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".DAT") names.push_back(name);
        // Each event is its fixed header followed by len bytes of name, so events vary in size.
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

// On files that are already open, every frame added by the second run must show a sharing message,
// and the error code stays 0.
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

// Thirty records with dates 70000 to 70003 and doc numbers 100 down to 71. After sqlite3 drops
// both track indexes, a plain open fails with 46.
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
  // rebuilding stays 0 for "not found". The first run already recorded frames, so start, and any
  // real match, is above 0.
  for (std::size_t i = start; i < frames.size() && !rebuilding; ++i) {
    if (line(frames[i], 25) == centred("Rebuilding Key Files For TRACK", 80) && lineInColours(frames[i], 25, 0x70))
      rebuilding = i;
  }
  ASSERT_NE(rebuilding, 0u) << "no frame showed the rebuilding message in reverse colours";
  ASSERT_LT(rebuilding + 1, frames.size());
  EXPECT_EQ(line(frames[rebuilding + 1], 25), std::string(80, ' '));
  EXPECT_TRUE(lineInColours(frames[rebuilding + 1], 25, 0x07));
  EXPECT_EQ(screen().colors(), 0x07);

  // Each rebuilt key must walk all 30 records.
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
  // The child's standard error goes into the pipe. Exit 200 means dropping to uid/gid 65534
  // failed, and 201 means G_OPENFILES returned instead of ending the program.
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
    screen().setBackend(nullptr);
    G_OPENFILES();
    _exit(201);
  }
  // With the parent's write end closed, the read loop sees end of file once the child exits.
  close(err[1]);
  std::string said;
  char buf[256];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The mode is restored before any ASSERT can return early, so the scratch directory can still be
  // removed.
  chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(said.find("ACCESS DENIED"), std::string::npos) << said;
  // The refused start must not have created TRCODE.DAT.
  EXPECT_NE(access((dir.path() + "/TRCODE.DAT").c_str(), F_OK), 0);
}

// A station that could open the files but not write them would lose every
// record typed, at the save. Start-up says which file and ends instead. The
// station runs as an ordinary user (file modes do not bind the superuser);
// the files belong to another one.
struct Unwritable {
  // Labels the case in SCOPED_TRACE output.
  const char* what;
  // Makes the directory or one of its files unwritable for the other user.
  std::function<void(const std::string& dir)> damage;
  std::string line25;  // what start-up says
  std::string tag;     // the location in the error box
};

// SetUp stores one record (doc 7) as the test user, closes the files, then opens the directory and
// files to everyone. That writable baseline is one another user can start from.
class StartingAsAnotherUser : public OpenFiles {
 protected:
  void SetUp() override {
    OpenFiles::SetUp();
    G_OPENFILES();
    TRACK_FILE.clearBuffer();
    TRA.DOC_NUMBER = 7;
    ASSERT_TRUE(TRACK_FILE.add());
    closeDataFiles();
    chmod(dir.path().c_str(), 0777);
    for (const char* f : {"TRCODE.DAT", "TRACK.DAT", "CLIENTS.DAT"}) chmod(dir.file(f).c_str(), 0666);
  }

  // exitCode stays -1 when the child did not exit normally. line25 and tag stay empty unless
  // exactly two screen lines came back.
  struct Outcome {
    int exitCode = -1;
    std::string line25, tag;
  };
  // G_OPENFILES in a child process as user "nobody"; a key answers the error
  // box. Lines 25 and the box's location line as they stood when it ended.
  Outcome startAsNobody() {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
      backend.pushKey(' ');
      onShutdown([&] {
        const std::string said = line(backend.shown(), 25) + line(backend.shown(), 19);
        (void)!write(out[1], said.data(), said.size());
      });
      G_OPENFILES();
      // Opened: prove the station can write.
      TRACK_FILE.clearBuffer();
      TRA.DOC_NUMBER = 8;
      _exit(TRACK_FILE.add() ? 0 : 202);
    }
    close(out[1]);
    std::string said;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) said.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome o;
    if (WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
    if (said.size() == 160) {
      o.line25 = said.substr(0, 80);
      o.tag = said.substr(80 + 25, 25);  // the box's second value line, screen column 26
      while (!o.tag.empty() && o.tag.back() == ' ') o.tag.pop_back();
    }
    return o;
  }
};

TEST_F(StartingAsAnotherUser, AFileOrFolderItCannotWriteIsNamedAndTheProgramEnds) {
  // A missing file is first created empty, then made 0444. It belongs to the test user, so the
  // other user cannot change its mode.
  const auto readOnlyFile = [](const char* name) {
    return [name](const std::string& d) {
      const std::string p = d + "/" + name;
      if (access(p.c_str(), F_OK) != 0) test::writeBytes(p, "");
      chmod(p.c_str(), 0444);
    };
  };
  const Unwritable cases[] = {
      {"a shared-memory file left behind", readOnlyFile("TRACK.DAT-shm"),
       "TRACK.DAT-shm is read-only for you: have it made writable, start again", "TRACK.DAT-shm"},
      {"a journal left behind", readOnlyFile("TRACK.DAT-wal"),
       "TRACK.DAT-wal is read-only for you: have it made writable, start again", "TRACK.DAT-wal"},
      {"a data file", readOnlyFile("CLIENTS.DAT"),
       "CLIENTS.DAT is read-only for you: have it made writable, start again", "CLIENTS.DAT"},
      {"a folder where the engine must make its files", [](const std::string& d) { chmod(d.c_str(), 0555); },
       "Cannot make TRCODE.DAT-wal in this folder: get write access to it, start again", "TRCODE.DAT-wal"},
  };
  // After each case, removing the companions and making CLIENTS.DAT writable again returns to the
  // baseline before the next case.
  for (const Unwritable& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage(dir.path());
    const Outcome o = startAsNobody();
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.line25, centred(c.line25, 80));
    EXPECT_EQ(o.tag, c.tag);
    // Put right; the record stored before is still there.
    chmod(dir.path().c_str(), 0777);
    for (const char* f : {"TRCODE.DAT", "TRACK.DAT", "CLIENTS.DAT"})
      for (const char* companion : {"-shm", "-wal"}) unlink(dir.file(std::string(f) + companion).c_str());
    chmod(dir.file("CLIENTS.DAT").c_str(), 0666);
  }
  // Only the record from SetUp remains, so no refused start added or lost anything.
  G_OPENFILES();
  EXPECT_EQ(TRACK_FILE.count(), 1);
}

// From the writable baseline the other user opens the files and adds doc 8, so the owner then
// counts 2.
TEST_F(StartingAsAnotherUser, FilesOfAnotherUserThatItMayWriteOpenAndTakeARecord) {
  const Outcome o = startAsNobody();
  EXPECT_EQ(o.exitCode, 0);
  G_OPENFILES();
  EXPECT_EQ(TRACK_FILE.count(), 2);
}

// "Sharing File: TRACK" is 19 characters, leaving 61 blanks: 31 in front and 30 behind. "AB  " is
// trimmed to "AB" first, so 3 blanks split as 2 and 1.
TEST(Centred, TheExtraBlankOfAnOddSplitGoesInFront) {
  EXPECT_EQ(centred("Sharing File: TRACK", 80), std::string(31, ' ') + "Sharing File: TRACK" + std::string(30, ' '));
  EXPECT_EQ(centred("AB  ", 5), "  AB ");
  EXPECT_EQ(centred("", 3), "   ");
}

}  // namespace
}  // namespace dw
