#include "platform/textfile.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace dw {
namespace {

// How long to wait for another process's lock before appending without it.
// The holder only ever keeps it for one write, so this is generous; writing
// without the lock still gives a whole line, because O_APPEND positions and
// writes in one step.
constexpr auto kLockWait = std::chrono::seconds(2);

bool lockExclusive(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;  // e.g. a file system without locks
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int codeForErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENXIO: return 5;
    case ENOENT: return 3;  // with O_CREAT only a missing directory gives ENOENT
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ENAMETOOLONG: return 45;
    case EWOULDBLOCK: return 32;
    default: return 14;  // the host failed in a way the table has no name for
  }
}

int appendSharedLine(const std::string& path, std::string_view bytes, bool followLinks) {
  // O_NONBLOCK: a FIFO of that name must not stop us waiting for a reader.
  const int flags =
      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
  int fd;
  do fd = ::open(path.c_str(), flags, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? 5 : codeForErrno(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }

  int code = 0;
  const bool locked = lockExclusive(fd);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      code = codeForErrno(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (locked) flock(fd, LOCK_UN);
  if (::close(fd) != 0 && code == 0 && errno != EINTR) code = codeForErrno(errno);
  return code;
}

}  // namespace dw
