// The run's cost and its abort: reading from the first date a report can
// select gives the same figures and bytes as reading the whole key, and
// Ctrl-Esc still stops a long run at once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/showcancel.h"
#include "platform/keys.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "reports/run/report_run.h"
#include "tests/reports/report_fixture.h"

namespace dw::test {
namespace {

using Clock = std::chrono::steady_clock;

std::string row25(const Grid& g) {
  std::string line;
  for (int c = 1; c <= 80; ++c) line += static_cast<char>(g.at(25, c).ch);
  return line;
}

class ReportRunTest : public ReportTest {
 protected:
  struct Outcome {
    std::string lastStatus;  // the progress line when the last record was handled
    std::int32_t processed = 0, printed = 0;
    std::string bytes;
  };
  // A one-line-per-record report over TRACK from `since` on, by date.
  Outcome run(double since, bool fromTheRange, const std::function<void()>& perRecord = {}) {
    Band header, detail, footer;
    header.text("HEAD").slot(8).slot(5).cr().lf().cr();
    detail.slot(6).cr().lf().cr();
    footer.cr();
    ReportWriter writer(&header, &footer);
    ReportRun::RangeStart start;
    if (fromTheRange) start = [since] { TRA.DATE = since; };
    ReportRun r(TRACK_FILE, TRA_SUPER_KEY, writer, header, 0, 1,
                [since, perRecord] {
                  if (perRecord) perRecord();
                  return TRA.DATE > since;
                },
                start);
    chooseDisk("RUN.TXT");
    static std::uint8_t toScreen = 0;
    Outcome o;
    if (!r.begin(toScreen)) return o;
    while (!r.done()) {
      detail.fillDigits(0, TRA.DOC_NUMBER);
      writer.print(detail);
      r.fetchNext();
    }
    o.lastStatus = row25(screen().grid());
    o.processed = r.processed();
    o.printed = r.printed();
    r.finish();
    o.bytes = readFile("RUN.TXT");
    return o;
  }
};

TEST_F(ReportRunTest, StartingAtTheRangeGivesTheSameFiguresAndBytesAsReadingTheWholeKey) {
  TRACK_FILE.engine().beginBatch();
  int doc = 0;
  for (int d = -40; d <= 3; ++d)
    for (int k = 0; k < 3; ++k) addTrack(day(d), ++doc, 1, 1, "X", "P");
  TRACK_FILE.engine().commitBatch();
  struct Case {
    const char* name;
    double since;
  } cases[] = {
      {"the usual 14 days", day(-14)},
      {"before every record", day(-100)},
      {"after every record", day(10)},
      {"between two days", day(-5) + 0.5},
  };
  for (const Case& c : cases) {
    const Outcome whole = run(c.since, false);
    const Outcome ranged = run(c.since, true);
    EXPECT_EQ(ranged.processed, 132) << c.name;
    EXPECT_EQ(ranged.processed, whole.processed) << c.name;
    EXPECT_EQ(ranged.printed, whole.printed) << c.name;
    EXPECT_EQ(ranged.lastStatus, whole.lastStatus) << c.name;
    EXPECT_EQ(ranged.bytes, whole.bytes) << c.name;
  }
  // The figures the line ends with: the printed count as it stood when the
  // last record was read.
  const Outcome o = run(day(-14), true);
  EXPECT_EQ(o.printed, 17 * 3);
  EXPECT_NE(o.lastStatus.find("132 Records, 132 Processed, 50 Printed,  [Ctrl-Esc] to Abort"), std::string::npos)
      << o.lastStatus;
}

TEST_F(ReportRunTest, CtrlEscStopsALongRunAtOnceAndTheLineIsNotRedrawnForEveryRecord) {
  TRACK_FILE.engine().beginBatch();
  for (int i = 1; i <= 3000; ++i) addTrack(day(0), i, 1, 1, "X", "P");
  TRACK_FILE.engine().commitBatch();

  // Ctrl-Esc is pressed 300 ms into a run that would take over 3 seconds.
  struct PressLater : ReportBackend {
    Clock::time_point pressAt;
    Clock::time_point pressed{};
    int readKey(int timeoutMs) override {
      if (timeoutMs == 0 && pressed == Clock::time_point{} && Clock::now() >= pressAt) {
        pressed = Clock::now();
        pushKey(key::CtrlEsc);
      }
      return ReportBackend::readKey(timeoutMs);
    }
  } press;
  screen().setBackend(&press);
  press.recordFrames(true);
  press.pushKeys({key::End, key::Enter});
  press.pushText("RUN.TXT");
  press.pushKeys({key::Enter, key::Enter});
  press.pressAt = Clock::now() + std::chrono::milliseconds(300);

  Band header, detail, footer;
  header.text("HEAD").slot(8).slot(5).cr().lf().cr();
  detail.slot(6).cr().lf().cr();
  footer.cr();
  ReportWriter writer(&header, &footer);
  ReportRun r(TRACK_FILE, TRA_SUPER_KEY, writer, header, 0, 1, [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  });
  std::uint8_t toScreen = 0;
  ASSERT_TRUE(r.begin(toScreen));
  while (!r.done()) {
    writer.print(detail);
    r.fetchNext();
  }
  const auto stopped = Clock::now();
  r.finish();
  screen().setBackend(&backend);

  ASSERT_NE(press.pressed, Clock::time_point{}) << "the run never looked at the keyboard";
  EXPECT_LT(stopped - press.pressed, std::chrono::milliseconds(500));
  EXPECT_LT(r.processed(), 3000);
  EXPECT_NE(readFile("RUN.TXT").find("*  REPORT CANCELLED  *"), std::string::npos);
  // A few redraws a second, not one for each of the records read.
  EXPECT_LT(static_cast<int>(press.frames().size()), r.processed() / 4) << r.processed();
}

}  // namespace
}  // namespace dw::test
