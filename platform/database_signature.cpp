/*
 * Decides whether a file holds an SQLite database, its write-ahead or rollback journal, or its
 * shared-memory index, by its first 64 bytes, and whether a name looks like a data file's.
 * holdsDatabase(path) opens the file read-only and hands it to holdsDatabase(fd). That function
 * reads the header with pread, which leaves the descriptor's offset alone. recognised then
 * compares the header with the known signatures.
 */
#include "platform/database_signature.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/engine_files.h"

namespace dw {
namespace {

// Compares only the last tail.size() characters, folding ASCII a to z to upper case on both sides,
// so "track.dat" ends with ".DAT".
bool endsWithFolded(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  s.remove_prefix(s.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    char t = tail[i];
    if (t >= 'a' && t <= 'z') t = static_cast<char>(t - 'a' + 'A');
    if (c != t) return false;
  }
  return true;
}

bool startsWith(const std::uint8_t* h, std::size_t got, std::string_view magic) {
  return got >= magic.size() && std::memcmp(h, magic.data(), magic.size()) == 0;
}

bool recognised(const std::uint8_t* h, std::size_t got) {
  using namespace std::string_view_literals;
  if (startsWith(h, got, "SQLite format 3\0"sv)) return true;
  // Write-ahead journal: a big-endian magic number, 0x377f0682 or 0x377f0683.
  if (got >= 4 && h[0] == 0x37 && h[1] == 0x7f && h[2] == 0x06 && (h[3] == 0x82 || h[3] == 0x83)) return true;
  // Rollback journal.
  if (startsWith(h, got, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7"sv)) return true;
  // Shared-memory index: two copies of a header that begins with the index
  // version, 3007000, in the host's byte order.
  if (got >= 52) {
    std::uint32_t first, second;
    std::memcpy(&first, h, 4);
    std::memcpy(&second, h + 48, 4);
    // memcpy copies both words unchanged, so they are compared in host byte order. Offset 48 holds
    // the second copy of the header.
    if (first == 3007000 && second == 3007000) return true;
  }
  return false;
}

}  // namespace

bool holdsDatabase(int fd) {
  struct stat st {};
  // Only regular files count, so a directory, FIFO or device reads as no database, and so does a
  // failed fstat.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::uint8_t h[64];
  std::size_t got = 0;
  // Reads until 64 bytes or end of file, retrying on EINTR. A short file leaves got smaller, and
  // each signature check tests got before looking at its bytes.
  while (got < sizeof h) {
    const ssize_t n = ::pread(fd, h + got, sizeof h - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return recognised(h, got);
}

bool holdsDatabase(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  const bool held = holdsDatabase(fd);
  ::close(fd);
  return held;
}

bool hasDataFileName(const std::string& name) {
  if (endsWithFolded(name, ".DAT")) return true;
  // Each companion extends the name, so "TRACK.DAT-journal" and "track.dat-wal" also count.
  for (const char* suffix : engine::kCompanionSuffixes)
    if (endsWithFolded(name, std::string(".DAT") + suffix)) return true;
  return false;
}

}  // namespace dw
