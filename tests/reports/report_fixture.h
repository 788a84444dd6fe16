#pragma once
// The reports on real data files in a scratch directory, with the clock
// pinned and the keys of the destination dialog scripted.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/screen.h"
#include "platform/keys.h"
#include "tests/common/common_fixture.h"

namespace dw::test {

// Sunday 15 June 2025, 9:05.
constexpr int kTodayYear = 2025, kTodayMonth = 6, kTodayDay = 15;

// Keys given to later() are typed only once the keys pushed before them are
// used up and the program waits for a key, so a run does not see them
// waiting while it reads records.
class ReportBackend : public RecordingBackend {
 public:
  void later(std::initializer_list<int> keys) { later_.insert(later_.end(), keys); }
  int readKey(int timeoutMs) override {
    if (pendingKeys() == 0 && !later_.empty() && timeoutMs < 0) {
      pushKey(later_.front());
      later_.pop_front();
    }
    return RecordingBackend::readKey(timeoutMs);
  }

 private:
  std::deque<int> later_;
};

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Today's day number plus `offset` days.
  static double day(int offset);
  // A TRACK record with the fields the reports print.
  void addTrack(double date, double doc, double priority, double trCode, const char* client, const char* problem,
                const char* problem2 = "", double totalTime = 0, double dateFix = 0);
  void addClient(const char* first, const char* last, const char* location, const char* station,
                 const char* phone);
  void addTrcode(const char* code, const char* description);

  // The dialog's keys for a disk file: Disk, the name, Enter, then Enter on
  // "Press <Enter> to begin".
  void chooseDisk(const std::string& name);
  // Screen, then Enter on the prompt.
  void chooseScreen();

  std::string golden(const std::string& name) const;
  // The golden file is written instead of compared when DESK_UPDATE_GOLDEN is set.
  void expectGolden(const std::string& actual, const std::string& name) const;

  ScratchDir dir;
  ReportBackend backend;
};

// The output cut after each line feed, so a failing comparison shows lines.
std::vector<std::string> linesOf(const std::string& bytes);

// A write call for OutputFile::setWriteCall whose disk takes `room` more
// bytes (set by fillDiskAfter), then is full: ENOSPC.
void fillDiskAfter(std::size_t room);
ssize_t writeUntilFull(int fd, const void* data, std::size_t size);

}  // namespace dw::test
