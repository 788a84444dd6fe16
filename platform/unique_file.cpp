/*
 * Makes files under freshly drawn names. O_EXCL with O_NOFOLLOW means an existing file or a link
 * under the name is never opened. openUniqueFile draws one number per try, and createUniqueFile
 * only closes the descriptor it gets back. The numbers come from a process-wide mt19937 unless a
 * test has installed a source of its own.
 */
#include "platform/unique_file.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "platform/error.h"
#include "platform/textfile.h"

namespace dw {
namespace {

std::function<int()>& numberSource() {
  static std::function<int()> source;
  return source;
}

int drawNumber() {
  // An installed source's number is used as is, with no range check.
  if (numberSource()) return numberSource()();
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int> dist(100000, 999999);
  return dist(gen);
}

}  // namespace

void setUniqueNumberSource(std::function<int()> source) { numberSource() = std::move(source); }

int openUniqueFile(const std::string& prefix, const std::string& suffix, std::string& name, std::string* why) {
  for (int attempt = 0; attempt < kUniqueFileTries; ++attempt) {
    name = prefix + std::to_string(drawNumber()) + suffix;
    int fd;
    do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    // Only a taken name is worth another draw; any other error ends the search and keeps the
    // original errno.
    if (errno != EEXIST) {
      const int err = errno;
      if (why) *why = errorTextFor(codeForErrno(err));
      name.clear();
      errno = err;
      return -1;
    }
  }
  // Reached after all kUniqueFileTries names were taken.
  if (why) *why = "NO FREE " + prefix + " NAME";
  name.clear();
  errno = EEXIST;
  return -1;
}

std::string createUniqueFile(const std::string& prefix, const std::string& suffix, std::string* why) {
  std::string name;
  const int fd = openUniqueFile(prefix, suffix, name, why);
  if (fd >= 0) ::close(fd);
  return name;
}

}  // namespace dw
