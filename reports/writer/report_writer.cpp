#include "reports/writer/report_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/print_job.h"
#include "platform/textfile.h"
#include "records/data_file.h"

namespace dw {
namespace {

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The program must not write a report over one of its own open data files.
bool isOpenDataFile(const std::string& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return false;
  for (DataFile* f : {&TRACK_FILE, &CLIENTS_FILE, &TRCODE_FILE}) {
    struct stat st {};
    if (f->isOpen() && ::stat(f->fileName().c_str(), &st) == 0 && st.st_dev == target.st_dev &&
        st.st_ino == target.st_ino)
      return true;
  }
  return false;
}

int openFile(const std::string& path, bool append) {
  if (isOpenDataFile(path)) return -1;
  // O_NONBLOCK so that a FIFO of that name cannot stop the run waiting for a
  // reader; only files and devices are taken, and they are written blocking.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
  int fd;
  do fd = ::open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ReportWriter::ReportWriter(Band* header, Band* footer, int footerPageSlot)
    : header_(header),
      footer_(footer),
      footerPageSlot_(footerPageSlot),
      bodyLines_(kPageLength - (header ? header->lines() : 0) - (footer ? footer->lines() : 0)) {}

ReportWriter::~ReportWriter() { closeRaw(); }

void ReportWriter::open(std::string_view device, bool header) {
  if (isOpen()) return;
  std::string_view name = trimRight(device);
  bool append = false;
  if (!name.empty() && name.front() == '+') {
    append = true;
    name.remove_prefix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
  }
  if (isPrinterName(name)) {
    target_ = printerSpool(name);
    append = true;  // a printer takes everything sent to it, one open after another
  } else {
    target_ = std::string(name);
  }
  fd_ = openFile(target_, append);
  if (fd_ < 0) {
    target_ = printerSpool("PRN");
    fd_ = openFile(target_, true);
  }
  page_ = 0;
  line_ = 1;
  bodyUsed_ = 0;
  if (header) printHeader();
}

void ReportWriter::write(std::string_view bytes) {
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // The run goes on; the code is there for whoever looks.
      setError(codeForErrno(errno));
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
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
  const int fill = std::max(bodyLines_ - bodyUsed_, 0);
  line_ += fill;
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
    if (bodyUsed_ <= bodyLines_) printFooter();
    printHeader();
  }
  write(band.bytes());
  line_ += band.lines();
  bodyUsed_ += band.lines();
}

void ReportWriter::close(std::string_view device) {
  if (!isOpen()) return;
  if (device.empty() || device.front() != '*') printFooter();
  closeRaw();
}

void ReportWriter::closeRaw() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace dw
