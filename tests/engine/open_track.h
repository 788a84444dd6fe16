#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/engine/settings.h"
#include "platform/error.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw::test {

// TRACK's keys and its FIXED field as the engine numbers them.
constexpr int kSuper = 0;  // (DATE, DOC_NUMBER)
constexpr int kDoc = 1;    // (DOC_NUMBER, DATE)
constexpr int kFixed = 2;  // (FIXED)
constexpr int kFixedField = 9;

// An engine test over a new, open TRACK file of its own.
class OpenTrackTest : public EngineTest {
 protected:
  void SetUp() override {
    if (!engineReady()) return;
    ASSERT_TRUE(t.file.create());
    ASSERT_TRUE(t.file.open()) << errorText();
  }
  ScratchDir dir;
  TrackIo t{dir.file("TRACK.DAT")};
};

// An engine test over a new, empty TRACK file of its own, left closed: for
// tests whose processes each open it themselves. The wait limit a test sets
// is put back afterwards.
class NewTrackTest : public EngineTest {
 protected:
  void SetUp() override {
    if (!engineReady()) return;
    TrackIo t(path);
    ASSERT_TRUE(t.file.create()) << errorText();
  }
  void TearDown() override { engine::setWaitLimit(std::chrono::seconds(15)); }
  ScratchDir dir;
  std::string path = dir.file("TRACK.DAT");
};

// A child process's exit code once it has ended; 128 + the signal when a
// signal ended it.
inline int exitCode(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace dw::test
