#include "platform/output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/file_identity.h"
#include "platform/textfile.h"

namespace dw {
namespace {

// Large enough that a report costs a handful of system calls per megabyte.
constexpr std::size_t kBufferSize = 1 << 20;

OutputFile::WriteCall g_write = nullptr;

ssize_t callWrite(int fd, const void* data, std::size_t size) {
  return g_write ? g_write(fd, data, size) : ::write(fd, data, size);
}

}  // namespace

std::string writeFailureText(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT: return "DISK FULL";
    case EFBIG: return "FILE TOO LARGE";
    case EIO: return "WRITE FAULT";
    default: return errorTextFor(codeForErrno(err));
  }
}

void OutputFile::setWriteCall(WriteCall call) { g_write = call; }

OutputFile::~OutputFile() { close(); }

bool OutputFile::open(const std::string& path, const OutputOpen& how) {
  close();
  failure_.clear();
  buffer_.clear();
  if (reachesDataFile(path, how.dataPaths)) {
    failure_ = "A DATA FILE";
    return false;
  }
  // O_NONBLOCK so that a FIFO of that name cannot stop the run waiting for a
  // reader. No O_TRUNC: an existing file is emptied only once the open file
  // has been checked.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (how.append) flags |= O_APPEND;
  if (how.noFollow) flags |= O_NOFOLLOW;
  int fd;
  do fd = ::open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failure_ = errno == ELOOP    ? std::string("A LINK")
               : errno == EISDIR ? std::string("NOT A FILE")
                                 : errorTextFor(codeForErrno(errno));
    return false;
  }
  struct stat st {};
  const bool usable = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) &&
                      !isDataFileDescriptor(fd, how.dataPaths) &&
                      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                      (how.append || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) == 0);
  if (!usable) {
    ::close(fd);
    failure_ = "NOT A FILE";
    return false;
  }
  fd_ = fd;
  ownsFd_ = true;
  buffer_.reserve(kBufferSize);
  return true;
}

bool OutputFile::openStandardOutput() {
  close();
  failure_.clear();
  buffer_.clear();
  fd_ = STDOUT_FILENO;
  ownsFd_ = false;
  buffer_.reserve(kBufferSize);
  return true;
}

void OutputFile::fail(int err) {
  if (failure_.empty()) failure_ = writeFailureText(err);
}

void OutputFile::write(std::string_view bytes) {
  if (fd_ < 0 || failed()) return;
  if (buffer_.size() + bytes.size() > kBufferSize) flush();
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    flush();
    return;
  }
  buffer_.append(bytes);
}

void OutputFile::flush() {
  std::string_view rest = buffer_;
  while (!rest.empty() && !failed()) {
    const ssize_t n = callWrite(fd_, rest.data(), rest.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    } else if (n == 0) {
      fail(ENOSPC);
    } else {
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  buffer_.clear();
}

bool OutputFile::close() {
  if (fd_ < 0) return !failed();
  flush();
  if (ownsFd_) {
    // A file system may report a full disk only when the data reach it.
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
  }
  fd_ = -1;
  return !failed();
}

}  // namespace dw
