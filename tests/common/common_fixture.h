#pragma once
// Helpers shared by the tests of the common procedures: a scratch directory to
// work in, a headless screen that remembers what was shown at each key wait,
// and a forked child for procedures that end the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/screen.h"
#include "platform/headless_backend.h"

namespace dw::test {

// Makes a fresh directory the current one for the life of the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

struct Beep {
  int hz;
  int centiseconds;
  bool operator==(const Beep&) const = default;
};

// The headless backend, also keeping the grid shown at each wait for a key
// and every beep.
class RecordingBackend : public HeadlessBackend {
 public:
  int readKey(int timeoutMs) override {
    if (timeoutMs < 0) atKeyWait.push_back(shown());
    return HeadlessBackend::readKey(timeoutMs);
  }
  void beep(int hz, int centiseconds) override {
    beepsHeard.push_back({hz, centiseconds});
    HeadlessBackend::beep(hz, centiseconds);
  }
  std::vector<Grid> atKeyWait;
  std::vector<Beep> beepsHeard;
};

// A fresh screen on a recording backend, restored to no backend afterwards.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  RecordingBackend backend;
};

// What a child process sent back and how it ended.
struct ChildOutcome {
  bool exited = false;  // ended by exit, not by a signal or the deadline
  int exitCode = -1;
  std::string sent;     // everything the child wrote to `out`
};

// Run `body` in a forked child that can write to the descriptor it is given;
// the child ends with 97 if `body` returns and 98 if it throws. The parent
// waits up to 20 seconds, then kills the child.
ChildOutcome runInChild(const std::function<void(int out)>& body);

// Write all of `bytes` to `fd`.
void sendAll(int fd, const std::string& bytes);

// Code page 437 bytes for a text written with the box-drawing and block
// characters the screens use (UTF-8 in the test source).
std::string cp437(std::string_view utf8);

}  // namespace dw::test
