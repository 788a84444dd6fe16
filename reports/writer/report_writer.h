#pragma once
#include <string>
#include <string_view>

#include "platform/output_file.h"
#include "reports/writer/band.h"

// The report output: bands become 59-line pages. The writer owns opening the
// destination, the page header and footer, the fill lines that make every
// page full length, and closing. A report prints its detail and total bands
// through print() and leaves the rest to the writer.
namespace dw {

constexpr int kPageLength = 59;

class ReportWriter {
 public:
  // Either band may be null (absent). The footer's page number goes into its
  // slot `footerPageSlot` (-1: none).
  ReportWriter(Band* header, Band* footer, int footerPageSlot = -1);
  ~ReportWriter();
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // Where an output may go beyond a file named by the user.
  struct Rules {
    // A destination that cannot be used goes to the standard printer (the
    // menu); otherwise the output stays closed and failure() says why.
    bool printerFallback = true;
    // The device is standard output (the command line's "-").
    bool standardOutput = false;
    // The device is a file the run made for itself: opened without
    // following a link planted in its place.
    bool ownFile = false;
    // The command line's: a FIFO or pipe is taken; a ".DAT" name and any
    // file that holds a database are refused.
    bool pipes = false;
    bool refuseDatabases = false;
  };
  void setRules(const Rules& rules) { rules_ = rules; }

  // Opens the destination named by `device` (trailing blanks ignored; a
  // leading "+" appends). A file is replaced whole when the output is
  // closed, or appended to under a lock (OutputFile); until then, and when
  // the output is incomplete, it keeps what it held before. A printer port
  // writes to its spool; a destination
  // that can neither be opened nor created, or that leads to a data file or
  // one of its companions (isDataFileDestination), goes to the standard
  // printer. With `header`, page 1 starts at once. Nothing happens when the
  // output is already open.
  void open(std::string_view device, bool header = true);
  // Starts page 1 (its header) on the output already open.
  void startFirstPage();
  // Prints a detail or total band, starting a new page first when the band
  // does not fit in the body lines left.
  void print(Band& band);
  // Raw bytes, outside the page layout.
  void write(std::string_view bytes);
  // Fills the last page and prints its footer (unless `device` begins with
  // "*"), then closes.
  void close(std::string_view device);
  // Closes without a footer.
  void closeRaw();

  // Why the output is incomplete: the first write that failed since the
  // last start() ("DISK FULL"), or a destination that could not be opened
  // at all; "" when everything written reached it.
  const std::string& failure() const { return failure_; }
  // True when a failure left the destination as it was before the output.
  bool keepsOlderOnFailure() const { return out_.keepsOlderOnFailure(); }
  // The file the failure concerns.
  const std::string& failedTarget() const { return failedTarget_; }
  // Forgets earlier failures: a new run starts.
  void start();
  bool isOpen() const { return out_.isOpen(); }
  int REPORT_PAGE() const { return page_; }
  int REPORT_LINE() const { return line_; }
  int bodyLines() const { return bodyLines_; }
  // Where the output went (the file, or the spool of the printer used).
  const std::string& target() const { return target_; }

 private:
  void printHeader();
  void printFooter();

  Band* header_;
  Band* footer_;
  int footerPageSlot_;
  int bodyLines_;
  int bodyUsed_ = 0;
  int page_ = 0;
  int line_ = 1;
  Rules rules_;
  OutputFile out_;
  int undoOnShutdown_ = 0;  // the shutdown step that abandons an open output; 0: none
  std::string target_;
  std::string failure_;
  std::string failedTarget_;
};

// True when `name` (no append marker) leads to one of the data files or one
// of the files the engine keeps beside it, by whatever spelling or link:
// report output must never land there.
bool isDataFileDestination(const std::string& name);

}  // namespace dw
