#include "platform/output_file.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/database_signature.h"
#include "platform/error.h"
#include "platform/file_identity.h"
#include "platform/textfile.h"
#include "platform/unique_file.h"

namespace dw {
namespace {

// Large enough that a report costs a handful of system calls per megabyte.
constexpr std::size_t kBufferSize = 1 << 20;

// How long an append waits for another run appending to the same file. A
// run holds the lock for the whole output, so this is generous; it bounds
// the wait when the other run is a report paused at a station.
constexpr auto kAppendLockWait = std::chrono::seconds(60);

OutputFile::WriteCall g_write = nullptr;

// The replacement being written, for the signal handler: a fixed buffer,
// since the handler may only make async-signal-safe calls.
char g_unfinished[4096];
volatile sig_atomic_t g_hasUnfinished = 0;

void noteUnfinished(const std::string& name) {
  g_hasUnfinished = 0;
  if (name.size() >= sizeof g_unfinished) return;
  std::memcpy(g_unfinished, name.c_str(), name.size() + 1);
  g_hasUnfinished = 1;
}

void forgetUnfinished(const std::string& name) {
  if (g_hasUnfinished && name == g_unfinished) g_hasUnfinished = 0;
}

void removeUnfinishedAndDie(int sig) {
  if (g_hasUnfinished) ::unlink(g_unfinished);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

ssize_t callWrite(int fd, const void* data, std::size_t size) {
  return g_write ? g_write(fd, data, size) : ::write(fd, data, size);
}

bool lockForAppend(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kAppendLockWait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;  // a file system without locks: append unlocked
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names of open descriptors and devices: what they lead to is written as it
// is, never replaced by another file ("/dev/stdout" into a file opened for
// appending must append).
bool namesADescriptor(const std::string& path) {
  return path.starts_with("/dev/") || path.starts_with("/proc/");
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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

std::string outputFailureSentence(const std::string& failure) {
  if (failure == "A DATA FILE") return "it is a data file or one of the files the data files keep beside them";
  if (failure == "A DATA FILE NAME") return "names ending in .DAT are kept for data files";
  if (failure == "A DATABASE") return "it holds a database (the data file of a desk?) and is left as it was";
  if (failure == "NOT A FILE") return "it is not a file (a directory?)";
  if (failure == "NO READER") return "nothing is reading from this FIFO (start the reader first)";
  if (failure == "A PRINTER, NOT A FILE") return "it is a printer name; give a file name";
  return failure;
}

void OutputFile::setWriteCall(WriteCall call) { g_write = call; }

void removeUnfinishedOutputOnSignals() {
  struct sigaction sa {};
  sa.sa_handler = removeUnfinishedAndDie;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path, const OutputOpen& how) {
  abandon();
  undoable_ = false;
  failure_.clear();
  buffer_.clear();
  refuseDatabases_ = how.refuseDatabases;
  if (reachesDataFile(path, how.dataPaths)) {
    failure_ = "A DATA FILE";
    return false;
  }
  if (how.refuseDatabases && hasDataFileName(path)) {
    failure_ = "A DATA FILE NAME";
    return false;
  }
  if (!how.replace || how.append || how.noFollow || namesADescriptor(path)) return openInPlace(path, how);

  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // Only a regular file of one name is replaced: another name of it (a
    // hard link) would keep the older contents.
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return openInPlace(path, how);
    const std::string target = followLinks(path);
    struct stat at {};
    if (target.empty() || ::stat(target.c_str(), &at) != 0 || !sameFile(at, st)) return openInPlace(path, how);
    if (how.refuseDatabases && holdsDatabase(target)) {
      failure_ = "A DATABASE";
      return false;
    }
    if (openReplacement(target, st, true)) return true;
    // A folder that takes no new file may still let the file itself be written.
    if (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG) {
      failure_.clear();
      return openInPlace(path, how);
    }
    return false;
  }
  if (errno != ENOENT) return openInPlace(path, how);  // says why
  const std::string target = followLinks(path);
  if (target.empty()) return openInPlace(path, how);
  return openReplacement(target, st, false);
}

bool OutputFile::openReplacement(const std::string& target, const struct stat& old, bool exists) {
  std::string name, why;
  const std::string folder = folderOf(target);
  // ".NAME.123456.tmp", the name cut so that the whole stays a legal name.
  const int fd = openUniqueFile((folder == "." ? std::string() : folder + "/") + "." + baseOf(target).substr(0, 200) +
                                    ".",
                                ".tmp", name, &why);
  if (fd < 0) {
    const int err = errno;
    failure_ = why;
    errno = err;  // the caller decides by it whether to write in place
    return false;
  }
  if (exists) {
    // The new file takes the older one's permissions, and its owner where
    // the system lets this program give it.
    ::fchmod(fd, old.st_mode & 07777);
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not allowed (not the owner): the file stays this user's.
      }
      ::fchmod(fd, old.st_mode & 07777);  // a change of owner clears set-id bits
    }
  }
  fd_ = fd;
  ownsFd_ = true;
  undoable_ = true;
  temporary_ = name;
  target_ = target;
  noteUnfinished(name);
  buffer_.reserve(kBufferSize);
  return true;
}

bool OutputFile::openInPlace(const std::string& path, const OutputOpen& how) {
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
    failure_ = errno == ELOOP                ? std::string("A LINK")
               : errno == EISDIR             ? std::string("NOT A FILE")
               : errno == ENXIO && how.pipes ? std::string("NO READER")
                                             : errorTextFor(codeForErrno(errno));
    return false;
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  const bool regular = known && S_ISREG(st.st_mode);
  const bool kind = regular || S_ISCHR(st.st_mode) || (how.pipes && S_ISFIFO(st.st_mode));
  if (!known || !kind || isDataFileDescriptor(fd, how.dataPaths)) {
    ::close(fd);
    failure_ = "NOT A FILE";
    return false;
  }
  if (regular && how.refuseDatabases && holdsDatabase("/proc/self/fd/" + std::to_string(fd))) {
    ::close(fd);
    failure_ = "A DATABASE";
    return false;
  }
  if (regular && how.append && !lockForAppend(fd)) {
    ::close(fd);
    failure_ = errorTextFor(codeForErrno(EWOULDBLOCK));
    return false;
  }
  off_t end = -1;
  if (regular && how.append) end = ::lseek(fd, 0, SEEK_END);
  const bool ready = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                     (how.append || !regular || ::ftruncate(fd, 0) == 0);
  if (!ready) {
    const int err = errno;
    ::close(fd);
    failure_ = errorTextFor(codeForErrno(err));
    return false;
  }
  fd_ = fd;
  ownsFd_ = true;
  appendFrom_ = end;
  undoable_ = end >= 0;
  buffer_.reserve(kBufferSize);
  return true;
}

bool OutputFile::openStandardOutput() {
  abandon();
  failure_.clear();
  buffer_.clear();
  fd_ = STDOUT_FILENO;
  ownsFd_ = false;
  undoable_ = false;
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

void OutputFile::finish(bool keep) {
  if (fd_ < 0) return;
  if (keep) flush();
  buffer_.clear();
  if (ownsFd_) {
    const bool complete = keep && !failed();
    // The replacement is on the disk before it takes the name, so that a
    // crash leaves the older file or the new one, never an empty one.
    if (complete && !temporary_.empty() && ::fsync(fd_) != 0) fail(errno);
    if (!(keep && !failed()) && appendFrom_ >= 0 && ::ftruncate(fd_, appendFrom_) != 0) {
      // The failed append stays; there is nothing more to do about it.
    }
    // A file system may report a full disk only when the data reach it.
    if (::close(fd_) != 0 && errno != EINTR && keep) fail(errno);
    if (!temporary_.empty()) {
      forgetUnfinished(temporary_);
      if (keep && !failed() && refuseDatabases_ && holdsDatabase(target_)) failure_ = "A DATABASE";
      if (keep && !failed() && ::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
      if (!keep || failed()) ::unlink(temporary_.c_str());
    }
  }
  fd_ = -1;
  temporary_.clear();
  target_.clear();
  appendFrom_ = -1;
}

bool OutputFile::close() {
  finish(true);
  return !failed();
}

void OutputFile::abandon() { finish(false); }

}  // namespace dw
