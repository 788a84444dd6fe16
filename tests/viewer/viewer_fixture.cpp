/*
 * Sets up and tears down the viewer tests and gives them helpers for reading recorded screens.
 * SetUp and TearDown reset the shared screen, the common globals, the shutdown steps, the error
 * state, the search text, the I/O fault hook and the index names, so nothing from one test reaches
 * the next. view queues keys and a closing Esc, runs VIEW_ and hands back the screens the backend
 * recorded at each wait for a key. The text helpers read fixed cells of such a Grid.
 */
#include "tests/viewer/viewer_fixture.h"

#include <regex>

#include "common/globals.h"
#include "common/shutdown.h"
#include "platform/error.h"
#include "platform/io_fault.h"
#include "platform/keys.h"
#include "reports/device/getdevice.h"
#include "reports/viewer/view.h"

namespace dw::test {

std::vector<TempFile> viewerTempFiles() {
  // regex_match needs the whole name to fit, so "$T000123.TMP" counts and "x$T000123.TMP" does
  // not.
  static const std::regex name(R"(\$T[0-9]{6}\.TMP)");
  std::vector<TempFile> found;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path())) {
    const std::string n = e.path().filename().string();
    std::error_code ec;  // a link planted under such a name may lead nowhere
    // The error_code overload does not throw; on failure the size is recorded as 0 on the next
    // line.
    const std::uintmax_t size = std::filesystem::file_size(e.path(), ec);
    if (std::regex_match(n, name)) found.push_back({n, ec ? 0 : size});
  }
  return found;
}

void ViewerTest::SetUp() {
  screen().reset();
  // From here until TearDown detaches it, every key wait and screen write goes through this
  // fixture's backend.
  screen().setBackend(&backend);
  // The report program's key aliases.
  screen().substituteKey(key::F2, key::CtrlEsc);
  screen().substituteKey(key::KeypadStar, key::Esc);
  resetCommonGlobals();
  clearShutdownSteps();
  clearError();
  resetViewerSearch();
  // An empty hook and an empty name list, so no fault or name set by an earlier test carries over.
  setIoFaultHook({});
  setViewerIndexNames({});
  DEVICE_MESSAGE = "";
}

void ViewerTest::TearDown() {
  setIoFaultHook({});
  setViewerIndexNames({});
  screen().setBackend(nullptr);
  screen().reset();
  resetCommonGlobals();
  clearShutdownSteps();
  clearError();
  resetViewerSearch();
}

const std::vector<Grid>& ViewerTest::view(const std::string& file, std::initializer_list<int> keys) {
  // Both records are emptied so the result holds only this call's screens; the key queue itself is
  // not cleared.
  backend.atKeyWait.clear();
  backend.tempsAtKeyWait.clear();
  backend.pushKeys(keys);
  // The closing Esc ends the viewer; if an earlier key already left it, the Esc stays queued and
  // the check below fails.
  backend.pushKey(key::Esc);
  VIEW_(file);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  // This refers to the backend's storage, which the next call clears.
  return backend.atKeyWait;
}

std::string textAt(const Grid& g, int row, int col, int len) {
  std::string s;
  // Columns are 1-based, so textAt(g, r, 1, kCols) reads the whole row.
  for (int c = col; c < col + len; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

std::string rowText(const Grid& g, int row) { return textAt(g, row, 1, kCols); }

namespace {
std::string trimRight(std::string s) {
  // On an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased and "" is returned.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
}  // namespace

// Eleven cells from column 7 hold a range like "1-23"; seven cells from column 28 fit "181-260".
std::string rowsValue(const Grid& g) { return trimRight(textAt(g, 25, 7, 11)); }
std::string columnsValue(const Grid& g) { return trimRight(textAt(g, 25, 28, 7)); }
std::string messageText(const Grid& g) { return trimRight(textAt(g, 1, 2, 78)); }

std::string numberedLines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "Line " + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace dw::test
