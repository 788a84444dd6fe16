#pragma once
#include <string>
#include <string_view>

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

  // Opens the destination named by `device` (trailing blanks ignored; a
  // leading "+" appends). A printer port writes to its spool; a destination
  // that can neither be opened nor created, or that is one of the program's
  // open data files, goes to the standard printer. With `header`, page 1
  // starts at once. Nothing happens when the output is already open.
  void open(std::string_view device, bool header = true);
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

  bool isOpen() const { return fd_ >= 0; }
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
  int fd_ = -1;
  std::string target_;
};

}  // namespace dw
