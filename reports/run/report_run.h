#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/record_file.h"
#include "records/data_file.h"
#include "reports/writer/band.h"
#include "reports/writer/report_writer.h"

// The run every report shares: the destination dialog, the progress line,
// one pass over one file in the order of one key with an optional selection
// (the file as it was when the run began: one snapshot from the count to the
// last record, whatever stations save meanwhile),
// Ctrl-Esc to abort, and the hand-over of a screen report to the viewer.
//
//   ReportRun run(TRACK_FILE, TRA_SUPER_KEY, writer, header, kDateSlot, kTimeSlot, recent);
//   if (!run.begin(TO_SCREEN)) return;       // the user did not start it
//   while (!run.done()) {
//     ...fill the detail band from the record buffer...;
//     run.writer().print(detail);
//     run.fetchNext();
//   }
//   run.writer().print(closing);
//   run.finish();
//
// The same run has a second face, for the command line (see
// CommandLineRun): no screen, no dialog, no progress line, no abort; the
// destination is given, and what went wrong is handed back instead of shown.
namespace dw {

class FieldWindow;

// Set while a report runs from the command line.
struct CommandLineRun {
  std::string output;            // the destination, "+" in front to append
  bool standardOutput = false;   // write to standard output instead
  bool started = false;          // the report ran (the destination could be opened)
  std::string failure;           // why the output is not complete; "" when it is
  std::string failedTarget;      // the file that failure concerns
  bool olderKept = false;        // a failure left that file as it was
  std::string reading;           // the data file the run reads, once started
};
// nullptr: the menu's face (the default).
void setCommandLineRun(CommandLineRun* run);

class ReportRun {
 public:
  using Selection = std::function<bool()>;  // tests the record buffer; empty: all
  // Puts the first key value the selection can accept into the (lowest)
  // record buffer: the run starts reading there and counts the records
  // before it through the key without reading them.
  using RangeStart = std::function<void()>;

  ReportRun(DataFile& file, Key key, ReportWriter& writer, Band& header, int headerDateSlot, int headerTimeSlot,
            Selection selection = {}, RangeStart rangeStart = {});
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  // Asks for the destination and, when the user starts the report, opens the
  // progress line, starts the output afresh, reads the first selected record
  // and opens the report output (page 1's header). False: nothing is printed.
  bool begin(std::uint8_t& TO_SCREEN);
  // The next selected record into the buffer (or done), then the header's
  // date and time brought up to date.
  void fetchNext();
  bool done() const { return done_; }
  // Closes the output (the last footer), adds the cancel banner after an
  // abort, tells the user when the output is incomplete, shows a screen
  // report and deletes it, hands printer output to the print system, closes
  // the progress line.
  void finish();

  ReportWriter& writer() { return writer_; }
  std::int32_t records() const { return records_; }
  std::int32_t processed() const { return processed_; }
  std::int32_t printed() const { return printed_; }

  // How often at most the progress line is redrawn and the keyboard looked
  // at while records are read.
  static constexpr std::chrono::milliseconds kTick{50};

 private:
  bool chooseDestination(std::uint8_t& TO_SCREEN);
  void fetch();
  void stampHeader();
  void status(std::string_view text);
  void showProgress();
  bool tickDue();
  bool userAborts();
  void tellIncomplete();

  DataFile& file_;
  Key key_;
  ReportWriter& writer_;
  Band& header_;
  int dateSlot_, timeSlot_;
  Selection selection_;
  RangeStart rangeStart_;
  CommandLineRun* commandLine_ = nullptr;
  std::uint8_t* toScreen_ = nullptr;
  std::string device_;  // REPORT_DEVICE, not cut to its 30 characters
  std::unique_ptr<FieldWindow> progress_;
  std::unique_ptr<engine::Snapshot> snapshot_;  // from the count to the last record
  std::string shown_;
  std::chrono::steady_clock::time_point nextTick_{};
  std::int32_t records_ = 0, processed_ = 0, printed_ = 0;
  std::int32_t printedAtRead_ = -1;  // the printed count when the last record was read; -1: none read
  bool done_ = false;
  bool markerAdded_ = false;
};

// A new temporary file for a screen report, made empty by this call and
// never an existing file or a link: "$T" + 100000..999999 + ".TMP"; "" with
// the reason in `why` when none can be made.
std::string createTemporaryReport(std::string* why = nullptr);

}  // namespace dw
