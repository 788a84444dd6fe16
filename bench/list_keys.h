#pragma once
// The two assignment lists driven through the headless backend exactly as a
// user drives them: opening, PgDn, PgUp, Ctrl-PgDn, Ctrl-PgUp, Down on the
// bottom row, and a locator jump typed as one burst. A key's figure is the
// time (and the engine's work) from the key being read to the list waiting
// for the next one; opening is from the call to the first wait. TRACK.DAT
// must be open, on whichever engine, before a list runs.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "common/globals.h"
#include "common/screen.h"
#include "platform/headless_backend.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "tracker/lists/assignment_lists.h"

namespace dw::bench {

constexpr int kPause = -1;  // keys after it are typed when the list next waits

// Types a key script and notes the clock and the engine's work at every wait
// for a key. Asking a database server for its work is itself a round trip
// or two, so it is asked only when wanted.
class TimingBackend : public HeadlessBackend {
 public:
  using Clock = std::chrono::steady_clock;
  void start(const std::vector<int>& keys, bool countWork) {
    script_.assign(keys.begin(), keys.end());
    marks.clear();
    countWork_ = countWork;
    started = Clock::now();
    startSteps = work();
  }
  int readKey(int timeoutMs) override {
    if (timeoutMs >= 0) {
      if (script_.empty() || script_.front() == kPause) return 0;
    } else {
      while (!script_.empty() && script_.front() == kPause) script_.pop_front();
      const auto now = Clock::now();
      marks.push_back({now, work()});
      if (script_.empty()) throw std::runtime_error("the key script ran out");
    }
    const int code = script_.front();
    script_.pop_front();
    return code;
  }
  struct Mark {
    Clock::time_point at;
    std::int64_t steps;
  };
  std::vector<Mark> marks;
  Clock::time_point started;
  std::int64_t startSteps = 0;

  std::int64_t work() const {
    if (!countWork_) return 0;
    return counter ? counter() : TRACK_FILE.engine().workSteps();
  }
  // What counts as work instead of the engine's own measure (the round
  // trips a proxy saw); empty for the engine's.
  std::function<std::int64_t()> counter;

 private:
  std::deque<int> script_;
  bool countWork_ = true;
};

enum class Which { ByDate, ByDoc };

// A key to measure: the script that leads to it and ends the list, and
// which wait it follows (-1: the opening).
struct ListKey {
  const char* name;
  std::vector<int> keys;
  int measured;
};

// Keys one at a time (each typed when the list waits for it), but the
// locator's text as one burst; the lists differ only in what is located.
inline std::vector<ListKey> keysLocating(std::vector<int> located) {
  constexpr int P = kPause;
  located.insert(located.end(), {P, key::CtrlEsc});
  return {
      {"Open", {key::CtrlEsc}, -1},
      {"PgDn", {key::PgDn, P, key::CtrlEsc}, 0},
      {"PgUp", {key::CtrlPgDn, P, key::PgUp, P, key::CtrlEsc}, 1},
      {"CtrlPgDn", {key::CtrlPgDn, P, key::CtrlEsc}, 0},
      {"CtrlPgUp", {key::CtrlPgDn, P, key::CtrlPgUp, P, key::CtrlEsc}, 1},
      {"DownAtBottom", {key::End, P, key::Down, P, key::CtrlEsc}, 1},
      {"Locate", located, 0},
  };
}

inline const std::vector<ListKey>& listKeys(Which which) {
  static const std::vector<ListKey> byDate = keysLocating({'0', '6', '/', '1', '5', '/', '1', '7'});
  static const std::vector<ListKey> byDoc = keysLocating({'5', '0', '0', '0'});
  return which == Which::ByDate ? byDate : byDoc;
}

struct KeyTiming {
  double seconds = 0;
  std::int64_t steps = 0;
};

// Runs the list once on the key's script; the measured key's time and work
// (0 unless counted), nothing when the list closed before reaching it.
inline std::optional<KeyTiming> timeListKey(Which which, const ListKey& k, bool countWork,
                                            std::function<std::int64_t()> counter = {}) {
  static TimingBackend backend;
  backend.counter = std::move(counter);
  screen().reset();
  screen().setBackend(&backend);
  ACTION = 0;
  TRACK_FILE.clearBuffer();
  TRACK_FILE.resetPosition();
  backend.start(k.keys, countWork);
  runList(which == Which::ByDate ? openAssignmentsByDate() : assignmentsByDoc());
  screen().setBackend(nullptr);
  const auto& m = backend.marks;
  if (k.measured < 0) {
    if (m.empty()) return KeyTiming{std::chrono::duration<double>(TimingBackend::Clock::now() - backend.started).count(),
                                    backend.work() - backend.startSteps};
    return KeyTiming{std::chrono::duration<double>(m[0].at - backend.started).count(), m[0].steps - backend.startSteps};
  }
  const auto at = static_cast<std::size_t>(k.measured);
  if (m.size() < at + 2) return std::nullopt;
  return KeyTiming{std::chrono::duration<double>(m[at + 1].at - m[at].at).count(), m[at + 1].steps - m[at].steps};
}

}  // namespace dw::bench
