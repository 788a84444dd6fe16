/*
 * Implements the list fixture: a backend that feeds scripted keys and captures the screen and
 * cursor at each blocking key wait; setup that resets program state under a fixed clock with
 * freshly opened data files; helpers that add TRACK records through the program's own file, run a
 * list with a recording form, and read rows, the bar and DOC numbers off a captured grid; and a
 * second handle on TRACK.DAT. Keys are pushed before runList, and run checks that all were read.
 */
#include "tests/lists/list_fixture.h"
#include "tests/support/program_state.h"

#include <stdexcept>

#include "common/globals.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "records/record_buffers.h"

namespace dw::test {

// A non-negative timeout is a poll, returning 0 unless typeahead is on and the next entry is a
// real key. A negative timeout blocks: it drops pauses, calls onWait with the wait's index,
// records screen and cursor, and throws if the script is empty.
int ListBackend::readKey(int timeoutMs) {
  if (timeoutMs >= 0) {
    if (!typeahead || script_.empty() || script_.front() == kPause) return 0;
  } else {
    while (!script_.empty() && script_.front() == kPause) script_.pop_front();
    if (onWait) onWait(atKeyWait.size());
    atKeyWait.push_back(shown());
    cursorAtWait.push_back(cursor());
    if (script_.empty()) throw std::runtime_error("the key script ran out");
  }
  const int code = script_.front();
  script_.pop_front();
  return code;
}

void ListTest::SetUp() {
  resetProgramState(&backend);
  setClockSource([] { return DateTime{2025, 6, 15, 10, 0, 0, 0}; });
  createAndOpenDataFiles();
}

void ListTest::TearDown() {
  closeDataFiles();
  resetProgramState(nullptr);
}

RecPos ListTest::add(double date, double doc, const char* fixed, double priority, double lan, double trCode) {
  // Buffer and position are cleared after the add so the list starts with no current record.
  TRACK_FILE.clearBuffer();
  TRA.DATE = date;
  TRA.DOC_NUMBER = doc;
  TRA.FIXED = fixed;
  TRA.PRIORITY = priority;
  TRA.LAN = lan;
  TRA.TR_CODE = trCode;
  TRA.CLIENT_LN = "SMITH";
  EXPECT_TRUE(TRACK_FILE.add()) << errorText();
  const RecPos pos = TRACK_FILE.position();
  TRACK_FILE.clearBuffer();
  TRACK_FILE.resetPosition();
  return pos;
}

std::vector<RecPos> ListTest::addDays(int n, double firstDay) {
  std::vector<RecPos> out;
  // For example, n=3 from kDay0 gives DOC 1, 2, 3 on kDay0, kDay0+1, kDay0+2.
  for (int i = 0; i < n; ++i) out.push_back(add(firstDay + i, i + 1));
  return out;
}

void ListTest::run(ListParams params, std::initializer_list<int> keys) {
  // The call is recorded before formBody runs, so it holds what the list passed in.
  params.form = [this] {
    FormCall c;
    c.action = ACTION;
    c.record = TRA;
    c.memo = TRA_MEMO.trimmed();
    c.position = TRACK_FILE.position();
    calls.push_back(c);
    if (formBody) formBody();
  };
  backend.push(keys);
  runList(params);
  EXPECT_EQ(backend.pending(), 0u) << "the list closed before all keys were read";
}

const Grid& ListTest::at(int wait) const {
  if (backend.atKeyWait.empty()) throw std::runtime_error("no key was waited for");
  if (wait < 0) return backend.atKeyWait.back();
  return backend.atKeyWait.at(static_cast<std::size_t>(wait));
}

std::string ListTest::text(const Grid& g, int row, int col, int length) {
  std::string s;
  for (int c = col; c < col + length; ++c) s += static_cast<char>(g.at(row, c).ch);
  return s;
}

std::uint8_t ListTest::attr(const Grid& g, int row, int col) { return g.at(row, col).attr; }

int ListTest::barRow(const Grid& g) {
  int found = 0;
  // List rows 1..15 sit on screen rows 7..21; the bar's colour is tested at column 3.
  for (int r = 1; r <= 15; ++r)
    if (g.at(6 + r, 3).attr == kBar) {
      if (found) return -1;  // two bars: never right
      found = r;
    }
  return found;
}

std::vector<int> docs(const Grid& g, int docCol) {
  std::vector<int> out;
  for (int r = 1; r <= 15; ++r) {
    const std::string t = ListTest::text(g, 6 + r, docCol, 4);
    const std::size_t first = t.find_first_not_of(' ');
    // A blank field reads as 0.
    out.push_back(first == std::string::npos ? 0 : std::stoi(t.substr(first)));
  }
  return out;
}

std::vector<int> seq(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> out;
  for (auto [first, last] : runs)
    for (int d = first; d <= last; ++d) out.push_back(d);
  while (out.size() < 15) out.push_back(0);
  return out;
}

OtherStation::OtherStation() : file_(trackLayout(), "TRACK.DAT") {
  if (!file_.open()) throw std::runtime_error("the other station cannot open TRACK.DAT");
}

bool OtherStation::remove(RecPos pos) {
  TrackRecord::Image img{};
  std::vector<std::uint8_t> memo(kTrackMemoSize, ' ');
  // The record must be read first so that remove acts on it.
  return file_.getByPosition(pos, img, memo) && file_.remove();
}

bool OtherStation::add(const TrackRecord& r) {
  auto img = r.image();
  const std::vector<std::uint8_t> memo(kTrackMemoSize, ' ');
  return file_.add(img, memo);
}

}  // namespace dw::test
