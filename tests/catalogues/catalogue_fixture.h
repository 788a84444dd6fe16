#pragma once
// The trouble-code and client catalogues over real data files: the assignment
// form's fixture, with entries put straight into the files and the windows
// read where the placement rule opens them on an empty screen.
#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>
#include <string_view>

#include "records/record_buffers.h"
#include "tests/forms/forms_fixture.h"

namespace dw::test {

// Keys typed one at a time, each when the program waits for it (a poll for
// keys typed ahead finds none), so every state in between is seen.
class OneKeyBackend : public HeadlessBackend {
 public:
  void push(const std::vector<int>& keys) { script_.insert(script_.end(), keys.begin(), keys.end()); }
  std::size_t pending() const { return script_.size(); }
  int readKey(int timeoutMs) override {
    if (timeoutMs >= 0) return key::None;
    waits.push_back({shown(), cursor()});
    if (script_.empty()) throw std::runtime_error("the key script ran out");
    const int code = script_.front();
    script_.pop_front();
    return code;
  }
  std::vector<FormBackend::Wait> waits;

 private:
  std::deque<int> script_;
};

class CatalogueTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    screen().setBackend(&input);
  }

  void addCode(std::string_view code, std::string_view describe) {
    TRCODE_FILE.clearBuffer();
    TRC.TRCODE = code;
    TRC.TRDESCRIBE = describe;
    ASSERT_TRUE(TRCODE_FILE.add()) << errorText();
    TRCODE_FILE.clearBuffer();
    TRCODE_FILE.resetPosition();
  }
  void addClient(std::string_view last, std::string_view phone) {
    CLIENTS_FILE.clearBuffer();
    CLI.CLIENT_LN = last;
    CLI.PHONE = phone;
    ASSERT_TRUE(CLIENTS_FILE.add()) << errorText();
    CLIENTS_FILE.clearBuffer();
    CLIENTS_FILE.resetPosition();
  }
  // The stored entry with this key value, read into the buffer; false when
  // there is none.
  static bool findCode(std::string_view code) {
    TRC.TRCODE = code;
    return TRCODE_FILE.getByKey(TRC_TRCODE_KEY);
  }
  static bool findClient(std::string_view last) {
    CLI.CLIENT_LN = last;
    return CLIENTS_FILE.getByKey(CLI_NAMES2);
  }

  // Runs a procedure with ACTION set, on the keys queued.
  void runWith(void (*procedure)(), int action, const std::vector<int>& keys) {
    input.push(keys);
    ACTION = static_cast<std::int16_t>(action);
    procedure();
    EXPECT_EQ(input.pending(), 0u) << "closed before all keys were read";
  }

  // A window opened on an empty screen, at the wait for a key `wait`.
  WindowView windowAt(std::size_t wait, int rows, int cols) const {
    EXPECT_LT(wait, input.waits.size());
    return WindowView(input.waits.at(std::min(wait, input.waits.size() - 1)).grid, placeWindow(Focus{}, rows, cols));
  }
  WindowView codesAt(std::size_t wait) const { return windowAt(wait, 22, 41); }
  WindowView clientsAt(std::size_t wait) const { return windowAt(wait, 20, 30); }
  WindowView lastWait(int rows, int cols) const { return windowAt(input.waits.size() - 1, rows, cols); }

  // The list row (1..) under the bar, found by the bar's colour at `barCol`.
  static int barRow(const WindowView& w, int firstRow, int rows, int barCol, std::uint8_t bar) {
    int found = 0;
    for (int r = 0; r < rows; ++r)
      if (w.attr(firstRow + r, barCol) == bar) found = found ? -1 : r + 1;
    return found;
  }

  OneKeyBackend input;
};

}  // namespace dw::test
