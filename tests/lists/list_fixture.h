#pragma once
// The lists on real data files in a scratch directory, driven through the
// headless backend: keys in, the screen at each wait for a key out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/screen.h"
#include "platform/engine/record_file.h"
#include "platform/headless_backend.h"
#include "records/data_file.h"
#include "records/track_record.h"
#include "tests/engine/scratch_dir.h"
#include "tracker/list/browse_list.h"

namespace dw::test {

// Keeps the screen shown at every wait for a key, can run a step at a given
// wait (another station's work), and can hold queued keys back so that none
// is "waiting" while the list works (a slow typist).
class ListBackend : public HeadlessBackend {
 public:
  int readKey(int timeoutMs) override;
  std::vector<Grid> atKeyWait;
  bool typeahead = true;  // false: queued keys are not seen as waiting
  std::function<void(std::size_t wait)> onWait;
};

// What the form saw when the list called it.
struct FormCall {
  int action = 0;
  TrackRecord record;
  std::string memo;
  RecPos position = 0;
};

class ListTest : public ::testing::Test {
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
  static std::string text(const Grid& g, int row, int col, int length);
  static std::uint8_t attr(const Grid& g, int row, int col);
  // The rows of the assignment lists (window rows 7..21 from column 3, the
  // window at the top left of the screen).
  static std::string rowText(const Grid& g, int r, int width = 45) { return text(g, 6 + r, 3, width); }
  // The bar's row (0: none) and the DOC number shown in row r.
  static int barRow(const Grid& g);
  static int docAt(const Grid& g, int r, int docCol = 18);

  // The form the lists call: records the call, then does `formBody`.
  std::vector<FormCall> calls;
  std::function<void()> formBody;

  ListBackend backend;
  ScratchDir dir{true};
  static constexpr double kDay0 = 69035;  // 1 January 1990
  static constexpr std::uint8_t kBar = 0x1F;
  static constexpr std::uint8_t kRows = 0x70;
};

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
