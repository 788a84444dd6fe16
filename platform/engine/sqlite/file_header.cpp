/*
 * Judges a file from its first 100 bytes without going through SQLite. The file is opened
 * read-only and non-blocking, so a FIFO or device cannot hold up the open. It must be a regular
 * file, and the SQLite header fields and the file length are checked before the journal-mode
 * bytes.
 */
#include "platform/engine/sqlite/file_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/textfile.h"

namespace dw::engine {

int checkFileHeader(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  // A missing file gives 2; any other refusal is mapped through codeForErrno.
  if (fd < 0) return errno == ENOENT ? 2 : codeForErrno(errno);

  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 36;
  }
  std::uint8_t h[100];
  std::size_t got = 0;
  // Reads are retried after EINTR and stop at end of file. A file under 100 bytes fails the length
  // test below.
  while (got < sizeof h) {
    ssize_t n = ::read(fd, h + got, sizeof h - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);

  if (got < sizeof h || std::memcmp(h, "SQLite format 3\0", 16) != 0) return 36;
  // Page size: a power of two from 512 to 32768, or 1 for 65536.
  const unsigned pageSize = (static_cast<unsigned>(h[16]) << 8) | h[17];
  const bool pageOk = pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
  if (!pageOk) return 36;
  const std::uint64_t realPage = pageSize == 1 ? 65536 : pageSize;
  // The file must hold at least one whole page. For example, a page size of 4096 with a 2000-byte
  // file gives 36.
  if (static_cast<std::uint64_t>(st.st_size) < realPage) return 36;
  // Bytes 18 and 19 are 2 for a WAL database.
  if (h[18] != 2 || h[19] != 2) return 27;
  return 0;
}

}  // namespace dw::engine
