#pragma once
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/backend.h"

// The backend of the screen tests: key codes go in through a queue, the grid
// comes out. Running out of keys is a test fault, reported by an exception so
// the test fails instead of hanging.
namespace dw {

class HeadlessBackend : public Backend {
 public:
  void pushKey(int code) { keys_.push_back(code); }
  void pushKeys(std::initializer_list<int> codes) { keys_.insert(keys_.end(), codes); }
  void pushText(std::string_view text);
  std::size_t pendingKeys() const { return keys_.size(); }

  const Grid& shown() const { return shown_; }
  const CursorState& cursor() const { return cursor_; }
  // Every grid presented, in order, when recording is on (off by default).
  void recordFrames(bool on) { recording_ = on; }
  const std::vector<Grid>& frames() const { return frames_; }
  int beeps() const { return beeps_; }
  bool suspended() const { return suspended_; }
  int suspendCount() const { return suspendCount_; }

  void present(const Grid& grid, const CursorState& cursor) override;
  int readKey(int timeoutMs) override;
  void beep(int hz, int centiseconds) override;
  void suspend() override;
  void resume() override;
  void shutdown() override {}

 private:
  std::deque<int> keys_;
  Grid shown_;
  CursorState cursor_;
  bool recording_ = false;
  std::vector<Grid> frames_;
  int beeps_ = 0;
  bool suspended_ = false;
  int suspendCount_ = 0;
};

}  // namespace dw
