/*
 * Provides the report tests' shared fixture: SetUp resets program state onto the recording
 * backend, pins the clock and opens fresh data files, and TearDown closes them and detaches the
 * backend. The add helpers fill one record buffer, add it and clear it again. The chooseDisk and
 * chooseScreen helpers queue the destination dialog's keys before a report runs. Golden comparison
 * reads, or rewrites, files under the source tree. A small fake disk hands out a fixed number of
 * bytes to writeUntilFull through file-level state set by fillDiskAfter.
 */
#include "tests/reports/report_fixture.h"
#include "tests/support/program_state.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/globals.h"
#include "common/showcancel.h"
#include "platform/clock.h"
#include "platform/date.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "reports/device/getdevice.h"

namespace dw::test {

void ReportTest::SetUp() {
  resetProgramState(&backend);
  REPORT_DEVICE = "";
  DEVICE_MESSAGE = "";
  REPORT_STATUS = 0;
  // F2 acts as Ctrl-Esc and F10 as Ctrl-Enter, as both programs set it up.
  screen().substituteKey(key::F2, key::CtrlEsc);
  screen().substituteKey(key::F10, key::CtrlEnter);
  // Every run sees 15 June 2025 at 9:05, so day(offset) and the reports' date selection agree from
  // run to run.
  setClockSource([] { return DateTime{kTodayYear, kTodayMonth, kTodayDay, 9, 5, 0, 0}; });
  createAndOpenDataFiles();
}

void ReportTest::TearDown() {
  closeDataFiles();
  resetProgramState(nullptr);
}

double ReportTest::day(int offset) { return dayNumber(kTodayYear, kTodayMonth, kTodayDay) + offset; }

void ReportTest::addTrack(double date, double doc, double priority, double trCode, const char* client,
                          const char* problem, const char* problem2, double totalTime, double dateFix) {
  TRACK_FILE.clearBuffer();
  TRA.DATE = date;
  TRA.DOC_NUMBER = doc;
  TRA.PRIORITY = priority;
  TRA.TR_CODE = trCode;
  TRA.CLIENT_LN = client;
  TRA.PROBLEM = problem;
  TRA.PROBLEM2 = problem2;
  TRA.TOTAL_TIME = totalTime;
  TRA.DATE_FIX = dateFix;
  // A zero dateFix marks the assignment "NO"; any other date marks it "YES".
  TRA.FIXED = dateFix ? "YES" : "NO";
  ASSERT_TRUE(TRACK_FILE.add()) << errorText();
  // Clearing again leaves a blank buffer for the next add or for the report's own reads.
  TRACK_FILE.clearBuffer();
}

void ReportTest::addClient(const char* first, const char* last, const char* location, const char* station,
                           const char* phone) {
  CLIENTS_FILE.clearBuffer();
  CLI.FIRST_NAME = first;
  CLI.CLIENT_LN = last;
  CLI.LOCATION = location;
  CLI.MAIL_STATION = station;
  CLI.PHONE = phone;
  ASSERT_TRUE(CLIENTS_FILE.add()) << errorText();
  CLIENTS_FILE.clearBuffer();
}

void ReportTest::addTrcode(const char* code, const char* description) {
  TRCODE_FILE.clearBuffer();
  TRC.TRCODE = code;
  TRC.TRDESCRIBE = description;
  ASSERT_TRUE(TRCODE_FILE.add()) << errorText();
  TRCODE_FILE.clearBuffer();
}

void ReportTest::chooseDisk(const std::string& name) {
  backend.pushKeys({key::End, key::Enter});
  backend.pushText(name);
  backend.pushKeys({key::Enter, key::Enter});
}

void ReportTest::chooseScreen() { backend.pushKeys({key::Home, key::Right, key::Enter, key::Enter}); }

std::string ReportTest::golden(const std::string& name) const {
  return readFile(std::string(DESK_SOURCE_DIR) + "/tests/reports/golden/" + name);
}

void ReportTest::expectGolden(const std::string& actual, const std::string& name) const {
  if (std::getenv("DESK_UPDATE_GOLDEN")) {
    writeFile(std::string(DESK_SOURCE_DIR) + "/tests/reports/golden/" + name, actual);
    return;
  }
  const std::string expected = golden(name);
  ASSERT_FALSE(expected.empty()) << "missing golden file " << name;
  // The line-by-line comparison runs first so a mismatch is shown as differing lines rather than
  // one long string.
  EXPECT_EQ(linesOf(actual), linesOf(expected)) << name;
  EXPECT_EQ(actual, expected) << name;
}

std::vector<std::string> linesOf(const std::string& bytes) {
  // Starts with one empty entry: "a\nb" gives {"a\n", "b"}, "a\n" gives {"a\n", ""}, and empty
  // input gives {""}.
  std::vector<std::string> lines(1);
  for (char c : bytes) {
    lines.back() += c;
    if (c == '\n') lines.emplace_back();
  }
  return lines;
}

namespace {
// Bytes the fake disk still accepts, shared by fillDiskAfter and writeUntilFull.
std::size_t g_room = 0;
}  // namespace

void fillDiskAfter(std::size_t room) { g_room = room; }

ssize_t writeUntilFull(int fd, const void* data, std::size_t size) {
  if (g_room == 0) {
    errno = ENOSPC;
    return -1;
  }
  // A write longer than the room is cut short: with 3000 left, a 5000-byte write passes 3000
  // bytes, room becomes 0 and the next call fails with ENOSPC.
  const std::size_t n = std::min(size, g_room);
  g_room -= n;
  return ::write(fd, data, n);
}

}  // namespace dw::test
