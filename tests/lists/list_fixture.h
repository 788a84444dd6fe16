#pragma once
// The lists on real data files in a scratch directory, driven through the
// headless backend: keys in, the screen at each wait for a key out.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/screen.h"
#include "platform/engine/record_file.h"
#include "platform/headless_backend.h"
#include "records/data_file.h"
#include "records/track_record.h"
#include "tests/engine/scratch_dir.h"
#include "tracker/list/browse_list.h"

namespace dw::test {

// Keeps the screen shown at every wait for a key and can run a step at a
// given wait (another station's work). Queued keys are typed one at a time,
// each when the program waits for it, unless `typeahead` lets the program see
// them waiting (keys typed faster than it works).
class ListBackend : public HeadlessBackend {
 public:
  // In a key script: the keys after it are not typed until the program waits
  // for a key.
  static constexpr int kPause = -1;
  void push(std::initializer_list<int> keys) { script_.insert(script_.end(), keys); }
  std::size_t pending() const { return script_.size(); }

  int readKey(int timeoutMs) override;
  std::vector<Grid> atKeyWait;
  std::vector<CursorState> cursorAtWait;
  bool typeahead = false;
  std::function<void(std::size_t wait)> onWait;

 private:
  std::deque<int> script_;
};

// What the form saw when the list called it.
struct FormCall {
  int action = 0;
  TrackRecord record;
  std::string memo;
  RecPos position = 0;
};

class ListTest : public ::testing::Test {
 public:
  static std::string text(const Grid& g, int row, int col, int length);
  static std::uint8_t attr(const Grid& g, int row, int col);

 protected:
  void SetUp() override;
  void TearDown() override;

  // A TRACK record added through the program's own file; its position.
  RecPos add(double date, double doc, const char* fixed = "NO", double priority = 1, double lan = 1,
             double trCode = 0);
  // `n` open assignments, one a day from day `firstDay`, DOC numbers 1..n.
  std::vector<RecPos> addDays(int n, double firstDay = kDay0);

  // Runs the list with the test form and the keys.
  void run(ListParams params, std::initializer_list<int> keys);

  // The screen at the i-th wait for a key (the last one with -1).
  const Grid& at(int wait) const;
  // The rows of the assignment lists (window rows 7..21 from column 3, the
  // window at the top left of the screen).
  static std::string rowText(const Grid& g, int r, int width = 45) { return text(g, 6 + r, 3, width); }
  // The bar's row (0: none, -1: more than one).
  static int barRow(const Grid& g);

  // The form the lists call: records the call, then does `formBody`.
  std::vector<FormCall> calls;
  std::function<void()> formBody;

  ListBackend backend;
  ScratchDir dir{true};
  static constexpr double kDay0 = 69035;  // 1 January 1990
  static constexpr std::uint8_t kBar = 0x1F;
  static constexpr std::uint8_t kRows = 0x70;
};

// The DOC numbers shown on the 15 rows of an assignment list (0 for a blank
// row), read at window column docCol (18 by date, 3 by DOC number).
std::vector<int> docs(const Grid& g, int docCol = 18);
// DOC numbers first..last of each run, then blank rows up to 15.
std::vector<int> seq(std::initializer_list<std::pair<int, int>> runs);
inline std::vector<int> range(int first, int last) { return seq({{first, last}}); }

// Another station: its own handle on TRACK.DAT.
class OtherStation {
 public:
  OtherStation();
  bool remove(RecPos pos);
  bool add(const TrackRecord& r);

 private:
  engine::RecordFile file_;
};

}  // namespace dw::test
