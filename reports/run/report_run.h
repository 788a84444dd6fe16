#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "records/data_file.h"
#include "reports/writer/band.h"
#include "reports/writer/report_writer.h"

// The run every report shares: the destination dialog, the progress line,
// one pass over one file in the order of one key with an optional selection,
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
namespace dw {

class FieldWindow;

class ReportRun {
 public:
  using Selection = std::function<bool()>;  // tests the record buffer; empty: all

  ReportRun(DataFile& file, Key key, ReportWriter& writer, Band& header, int headerDateSlot, int headerTimeSlot,
            Selection selection = {});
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
  // abort, shows a screen report and deletes it, hands printer output to the
  // print system, closes the progress line.
  void finish();

  ReportWriter& writer() { return writer_; }
  std::int32_t records() const { return records_; }
  std::int32_t processed() const { return processed_; }
  std::int32_t printed() const { return printed_; }

 private:
  void fetch();
  void stampHeader();
  void status(std::string_view text);
  bool userAborts();

  DataFile& file_;
  Key key_;
  ReportWriter& writer_;
  Band& header_;
  int dateSlot_, timeSlot_;
  Selection selection_;
  std::uint8_t* toScreen_ = nullptr;
  std::unique_ptr<FieldWindow> progress_;
  std::int32_t records_ = 0, processed_ = 0, printed_ = 0;
  bool done_ = false;
  bool markerAdded_ = false;
};

// The run's temporary file for a screen report: "$T" + 100000..999999 + ".TMP".
std::string temporaryReportName();

}  // namespace dw
