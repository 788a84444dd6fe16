#pragma once
// The viewer on a headless screen in a scratch directory: keys in, the screen
// and the viewer's temporary index out, as they were at each wait for a key.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/common/common_fixture.h"

namespace dw::test {

// The viewer's temporary files in the current directory ("$T" + six digits
// + ".TMP"), with their sizes.
struct TempFile {
  std::string name;
  std::uintmax_t size;
};
std::vector<TempFile> viewerTempFiles();

class ViewerBackend : public RecordingBackend {
 public:
  int readKey(int timeoutMs) override {
    if (timeoutMs < 0) {
      tempsAtKeyWait.push_back(viewerTempFiles());
      if (atWait) atWait(static_cast<int>(tempsAtKeyWait.size()) - 1);
    }
    return RecordingBackend::readKey(timeoutMs);
  }
  std::vector<std::vector<TempFile>> tempsAtKeyWait;
  // Called at every wait for a key with its number (0 for the first).
  std::function<void(int)> atWait;
};

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Views `file` with `keys` followed by Esc; returns the screens shown at
  // each wait for a key (the last is the one Esc was pressed on).
  const std::vector<Grid>& view(const std::string& file, std::initializer_list<int> keys);

  ScratchDir dir;
  ViewerBackend backend;
};

std::string textAt(const Grid& g, int row, int col, int len);
std::string rowText(const Grid& g, int row);
// Row 25's two values and row 1's message, without trailing blanks.
std::string rowsValue(const Grid& g);
std::string columnsValue(const Grid& g);
std::string messageText(const Grid& g);

// A report of `n` lines "Line 1", "Line 2", ..., each ended by CR LF.
std::string numberedLines(int n);

}  // namespace dw::test
