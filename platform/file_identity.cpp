#include "platform/file_identity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/engine/engine_files.h"

namespace dw {
namespace {

struct Place {
  std::string dir;   // resolved, absolute
  std::string base;  // the last component as it stands
  bool operator==(const Place&) const = default;
};

std::string dirOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory the name is in, resolved, and the name's last component.
// False when the directory cannot be resolved (then nothing can be created
// there either).
bool placeOf(const std::string& path, Place& out) {
  char buf[PATH_MAX];
  if (::realpath(dirOf(path).c_str(), buf) == nullptr) return false;
  out.dir = buf;
  out.base = baseOf(path);
  return true;
}

// Follows symbolic links from `path` as the system does when creating a
// file: the last name of the chain, which does not exist. False when the
// chain loops or cannot be read.
bool followDangling(std::string path, std::string& out) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      out = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      out = path;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    std::string target(buf, static_cast<std::size_t>(n));
    path = (!target.empty() && target.front() == '/') ? target : dirOf(path) + "/" + target;
  }
  return false;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

template <class Visit>
bool anyEngineFile(const std::vector<std::string>& dataPaths, Visit visit) {
  for (const std::string& data : dataPaths)
    for (const std::string& f : engine::engineFilesOf(data))
      if (visit(f)) return true;
  return false;
}

}  // namespace

bool reachesDataFile(const std::string& name, const std::vector<std::string>& dataPaths) {
  if (name.empty()) return false;
  struct stat target {};
  if (::stat(name.c_str(), &target) == 0) {
    // The name leads to an existing file: only its identity counts.
    return anyEngineFile(dataPaths, [&](const std::string& f) {
      struct stat st {};
      return ::stat(f.c_str(), &st) == 0 && sameFile(st, target);
    });
  }
  // Nothing there yet (or a link to nothing): the file that would be created
  // is the one at the end of the link chain.
  std::string last;
  if (!followDangling(name, last)) return false;  // a loop cannot be created through
  Place where;
  if (!placeOf(last, where)) return false;
  return anyEngineFile(dataPaths, [&](const std::string& f) {
    Place p;
    return placeOf(f, p) && p == where;
  });
}

std::string followLinks(const std::string& name) {
  std::string last;
  return followDangling(name, last) ? last : std::string();
}

std::string folderOf(const std::string& path) { return dirOf(path); }

bool isDataFileDescriptor(int fd, const std::vector<std::string>& dataPaths) {
  struct stat target {};
  if (::fstat(fd, &target) != 0) return false;
  return anyEngineFile(dataPaths, [&](const std::string& f) {
    struct stat st {};
    return ::stat(f.c_str(), &st) == 0 && sameFile(st, target);
  });
}

}  // namespace dw
