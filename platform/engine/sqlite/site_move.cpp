/*
 * Writes and reads the marker that names a site move's files, and undoes a move that was cut off.
 * undoInterruptedMove opens the marker and tries its exclusive flock without waiting: a refusal
 * means the mover still holds it, so it retries every 20 ms until the wait limit, then gives 32.
 * Once locked, a marker that has since been unlinked is skipped; otherwise its files are parsed
 * and undo restores each one before the marker itself is removed.
 */
#include "platform/engine/sqlite/site_move.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/engine/settings.h"
#include "platform/error.h"
#include "platform/textfile.h"

namespace dw::engine::sqlite {
namespace {

// parseMarker refuses any text whose first line is not exactly this.
constexpr const char* kMarkerTitle = "Deskwatch site move 1";

// A failed stat on either path gives false, as do two distinct files.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Stops at end of file or at the first read error, keeping what came before; parseMarker then
// judges the text.
std::string readAll(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

// Puts the folder back as it was before the move the marker names. Each
// step can be repeated: an undo that is itself cut off is finished by the
// next one.
int undo(const std::string& directory, const std::vector<MovedFile>& files) {
  for (const MovedFile& f : files) {
    const std::string name = directory + "/" + f.name;
    const std::string backup = name + kBackupSuffix;
    // A backup with the name's inode means the rename over the name never happened, so dropping
    // the extra link suffices; otherwise the old file is renamed back over the new one.
    if (exists(backup)) {
      // Linked but not yet replaced: the backup is the file itself.
      const int rc = sameFile(backup, name) ? ::unlink(backup.c_str()) : ::rename(backup.c_str(), name.c_str());
      if (rc != 0) return codeForErrno(errno);
    } else if (!f.replaced && ::unlink(name.c_str()) != 0 && errno != ENOENT) {
      return codeForErrno(errno);
    }
    ::unlink((name + kMovingSuffix).c_str());
  }
  // The restored names are made durable before the marker goes, so a crash never leaves a half
  // site without its marker.
  syncFolder(directory);
  if (::unlink((directory + "/" + kMoveMarker).c_str()) != 0 && errno != ENOENT) return codeForErrno(errno);
  syncFolder(directory);
  return 0;
}

}  // namespace

std::string markerText(const std::vector<MovedFile>& files) {
  std::string text = std::string(kMarkerTitle) + "\n";
  // For example, {a.db replaced, b.db new} gives the title line, then "replaced a.db" and "new
  // b.db".
  for (const MovedFile& f : files) text += (f.replaced ? "replaced " : "new ") + f.name + "\n";
  return text;
}

bool parseMarker(const std::string& text, std::vector<MovedFile>& files) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMarkerTitle) return false;
  files.clear();
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    if (space == std::string::npos) return false;
    const std::string state = line.substr(0, space), name = line.substr(space + 1);
    // Refusing names with a slash keeps undo inside the folder.
    if ((state != "replaced" && state != "new") || name.empty() || name.find('/') != std::string::npos) return false;
    files.push_back({name, state == "replaced"});
  }
  return !files.empty();
}

int undoInterruptedMove(const std::string& directory) {
  const std::string marker = directory + "/" + kMoveMarker;
  const auto giveUp = std::chrono::steady_clock::now() + waitLimit();
  for (;;) {
    const int fd = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return 0;
      setError(codeForErrno(errno));
      return errorCode();
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // The mover is at work: its marker goes within moments.
      ::close(fd);
      if (std::chrono::steady_clock::now() >= giveUp) {
        setError(32);
        return 32;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    struct stat st {};
    // A link count of zero means the marker was unlinked after opening; reopening by name then
    // hits ENOENT and returns 0.
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      // Finished (or undone) while this process waited.
      ::close(fd);
      continue;
    }
    std::vector<MovedFile> files;
    const bool readable = parseMarker(readAll(fd), files);
    // An unparsable marker is left in place and reported as 36.
    const int code = readable ? undo(directory, files) : 36;
    ::close(fd);
    if (code != 0) {
      setError(code, readable ? errorTextFor(code) : "DAMAGED " + std::string(kMoveMarker));
      return code;
    }
    return 0;
  }
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  // For example, "data.db" gives ".", "/data.db" gives "/".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace dw::engine::sqlite
