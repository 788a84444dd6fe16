/*
 * Writes bands to a destination as fixed-length pages. open chooses and opens the destination and
 * may start page 1, print adds bands and breaks the page when a band would overflow the body, and
 * close pads the last page and writes its footer. page_, line_ and bodyUsed_ are kept in step by
 * printHeader, printFooter and print; failure_ and failedTarget_ hold the first failure until
 * start() clears them.
 */
#include "reports/writer/report_writer.h"

#include <algorithm>

#include "common/shutdown.h"
#include "platform/error.h"
#include "platform/file_identity.h"
#include "platform/print_job.h"
#include "records/data_file.h"

namespace dw {
namespace {

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::vector<std::string> dataFilePaths() {
  return {TRACK_FILE.fileName(), CLIENTS_FILE.fileName(), TRCODE_FILE.fileName()};
}

}  // namespace

bool isDataFileDestination(const std::string& name) { return reachesDataFile(name, dataFilePaths()); }

// With a 5-line header and a 2-line footer, 59 - 5 - 2 = 52 body lines; zero or less turns page
// breaks off in print.
ReportWriter::ReportWriter(Band* header, Band* footer, int footerPageSlot)
    : header_(header),
      footer_(footer),
      footerPageSlot_(footerPageSlot),
      bodyLines_(kPageLength - (header ? header->lines() : 0) - (footer ? footer->lines() : 0)) {}

ReportWriter::~ReportWriter() { closeRaw(); }

void ReportWriter::start() {
  failure_.clear();
  failedTarget_.clear();
}

void ReportWriter::open(std::string_view device, bool header) {
  if (isOpen()) return;
  std::string_view name = trimRight(device);
  bool append = false;
  // "+ OUT.TXT" appends to OUT.TXT: the blanks after the marker are skipped too.
  if (!name.empty() && name.front() == '+') {
    append = true;
    name.remove_prefix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  }
  OutputOpen how;
  how.dataPaths = dataFilePaths();
  how.append = append;
  how.noFollow = rules_.ownFile;
  how.replace = !rules_.ownFile;
  how.pipes = rules_.pipes;
  how.refuseDatabases = rules_.refuseDatabases;
  if (rules_.standardOutput) {
    target_ = "standard output";
    out_.openStandardOutput();
  } else if (isPrinterName(name) && rules_.printerFallback) {
    target_ = printerSpool(name);
    how.append = true;  // a printer takes everything sent to it, one open after another
    how.noFollow = true;
    if (!target_.empty()) out_.open(target_, how);
  } else {
    target_ = std::string(name);
    if (isPrinterName(name)) {
      failure_ = "A PRINTER, NOT A FILE";  // no printer without the menu
      failedTarget_ = target_;
    } else {
      out_.open(target_, how);
    }
  }
  // Any destination left unopened, a refused printer name included, falls back to the PRN spool
  // when fallback is allowed.
  if (!isOpen() && rules_.printerFallback) {
    target_ = printerSpool("PRN");
    how.append = true;
    how.noFollow = true;
    if (!target_.empty()) out_.open(target_, how);
  }
  // Only the first failure is kept, and one set above (a refused printer) is not overwritten.
  if (!isOpen() && failure_.empty()) {
    failure_ = target_.empty() ? std::string("NO PRINTER SPOOL FILE") : out_.failure();
    if (failure_.empty()) failure_ = errorTextFor(err::AccessDenied);
    failedTarget_ = target_.empty() ? std::string("the standard printer") : target_;
  }
  // A program that ends half-way (an error check) leaves the older file.
  if (isOpen() && out_.keepsOlderOnFailure()) undoOnShutdown_ = onShutdown([this] { out_.abandon(); });
  page_ = 0;
  line_ = 1;
  bodyUsed_ = 0;
  if (header) printHeader();
}

void ReportWriter::startFirstPage() {
  page_ = 0;
  line_ = 1;
  bodyUsed_ = 0;
  printHeader();
}

// Unlike print, which returns quietly, a write to a closed output raises an error.
void ReportWriter::write(std::string_view bytes) {
  if (!isOpen()) {
    setError(err::FileNotOpen);
    return;
  }
  out_.write(bytes);
}

void ReportWriter::printHeader() {
  ++page_;
  line_ = 1;
  if (header_) {
    write(header_->bytes());
    line_ = header_->lines() + 1;
  }
  bodyUsed_ = 0;
}

void ReportWriter::printFooter() {
  // The body lines still unused become line feeds after a carriage return, so every footer lands
  // at the same place: 52 body lines with 40 used gives 12.
  const int fill = std::max(bodyLines_ - bodyUsed_, 0);
  line_ += fill;
  // The page number goes into the footer before its bytes are copied.
  if (footer_ && footerPageSlot_ >= 0) footer_->fillDigits(footerPageSlot_, page_);
  std::string bytes = "\r";
  bytes.append(static_cast<std::size_t>(fill), '\n');
  if (footer_) bytes += footer_->bytes();
  write(bytes);
  const int footerLines = footer_ ? footer_->lines() : 0;
  line_ += footerLines;
  bodyUsed_ += footerLines + fill;
}

void ReportWriter::print(Band& band) {
  if (!isOpen()) return;
  if (bodyLines_ > 0 && bodyUsed_ + band.lines() > bodyLines_) {
    // Skipped when the body is already overrun, as after a band taller than the whole body.
    if (bodyUsed_ <= bodyLines_) printFooter();
    printHeader();
  }
  write(band.bytes());
  line_ += band.lines();
  bodyUsed_ += band.lines();
}

void ReportWriter::close(std::string_view device) {
  if (!isOpen()) return;
  // A device beginning with "*" closes without padding or a footer.
  if (device.empty() || device.front() != '*') printFooter();
  closeRaw();
}

void ReportWriter::closeRaw() {
  if (!isOpen()) return;
  if (undoOnShutdown_) cancelShutdown(undoOnShutdown_);
  undoOnShutdown_ = 0;
  // A failed close is reported only when nothing failed earlier.
  if (!out_.close() && failure_.empty()) {
    // The run goes on to its end; the run tells the user at the end.
    failure_ = out_.failure();
    failedTarget_ = target_;
  }
}

}  // namespace dw
