#include "platform/line_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/textfile.h"

namespace dw {

void LineAssembler::clear() {
  line_.fill(' ');
  column_ = 0;
  taken_ = 0;
}

bool LineAssembler::feed(unsigned char byte) {
  if (byte == kEndOfFileMark) return false;
  ++taken_;
  if (byte == kLineFeed) return false;
  if (byte == kCarriageReturn) {
    column_ = 0;
    return true;
  }
  if (column_ < kTextLineWidth) line_[column_] = static_cast<char>(byte);
  // The column keeps counting past the edge so that characters after a long
  // run stay dropped until a carriage return brings the column back.
  if (column_ <= kTextLineWidth) ++column_;
  return true;
}

bool blankLine(const TextLine& line) { return lineLength(line) == 0; }

std::size_t lineLength(const TextLine& line) {
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  return n;
}

bool LineFile::open(const std::string& path) {
  close();
  int fd;
  do {
    // O_NONBLOCK: a FIFO of that name must not stop us waiting for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setError(errno == ENOENT ? err::FileNotFound : codeForErrno(errno));
    return false;
  }
  fd_ = fd;
  block_.clear();
  blockStart_ = 0;
  fetched_ = 0;
  clearError();
  return true;
}

void LineFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  block_.clear();
}

bool LineFile::byteAt(std::int64_t pos, unsigned char& byte, bool& have) {
  have = false;
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  if (pos < 1) {
    clearError();
    return true;
  }
  const std::int64_t offset = pos - 1;
  if (block_.empty() || offset < blockStart_ || offset >= blockStart_ + static_cast<std::int64_t>(block_.size())) {
    const std::int64_t start = offset - offset % static_cast<std::int64_t>(kBlock);
    block_.resize(kBlock);
    ssize_t got;
    do {
      got = ::pread(fd_, block_.data(), kBlock, static_cast<off_t>(start));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      const int code = codeForErrno(errno);
      block_.clear();
      setError(code);
      return false;
    }
    block_.resize(static_cast<std::size_t>(got));
    blockStart_ = start;
    fetched_ += static_cast<std::uint64_t>(got);
    // A short block is the end of the file for now.
    if (offset >= blockStart_ + got) {
      clearError();
      return true;
    }
  }
  byte = block_[static_cast<std::size_t>(offset - blockStart_)];
  have = true;
  clearError();
  return true;
}

bool LineFile::endAt(std::int64_t pos, bool& atEnd) {
  unsigned char byte = 0;
  bool have = false;
  if (!byteAt(pos, byte, have)) return false;
  atEnd = !have || byte == kEndOfFileMark;
  return true;
}

bool LineFile::readLine(std::int64_t pos, TextLine& line, std::int64_t& taken) {
  LineAssembler a;
  for (std::int64_t p = pos;; ++p) {
    unsigned char byte = 0;
    bool have = false;
    if (!byteAt(p, byte, have)) return false;
    if (!have || !a.feed(byte)) break;
  }
  line = a.line();
  taken = a.taken();
  clearError();
  return true;
}

bool RecordIndexFile::create(const std::string& path) {
  close();
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setError(codeForErrno(errno));
    return false;
  }
  fd_ = fd;
  path_ = path;
  records_ = 0;
  clearError();
  return true;
}

namespace {

bool transfer(int fd, unsigned char* bytes, std::size_t size, off_t at, bool writing) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = writing ? ::pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done))
                              : ::pread(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setError(codeForErrno(errno));
      return false;
    }
    if (n == 0) {  // the record is not all there
      setError(writing ? err::AccessDenied : err::RecordNotFound);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  clearError();
  return true;
}

}  // namespace

bool RecordIndexFile::read(std::int32_t n, std::int32_t& value) {
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  if (n < 1 || n > records_) {
    setError(err::RecordNotFound);
    return false;
  }
  unsigned char b[4];
  if (!transfer(fd_, b, 4, static_cast<off_t>(n - 1) * 4, false)) return false;
  const std::uint32_t u = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                          std::uint32_t{b[3]} << 24;
  value = static_cast<std::int32_t>(u);
  return true;
}

bool RecordIndexFile::add(std::int32_t value) {
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  const auto u = static_cast<std::uint32_t>(value);
  unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
  if (!transfer(fd_, b, 4, static_cast<off_t>(records_) * 4, true)) return false;
  ++records_;
  return true;
}

void RecordIndexFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void RecordIndexFile::closeAndDelete() {
  close();
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  records_ = 0;
}

std::int64_t freeMemory() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0) return 0;
  return static_cast<std::int64_t>(pages) * size;
}

}  // namespace dw
