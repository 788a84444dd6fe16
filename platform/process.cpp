/*
 * Finds programs beside the running executable and then on PATH, and runs one with no arguments,
 * waiting for it. executableDirectory reads the executable's path from /proc/self/exe, and
 * findProgram uses it first. runProgramAndWait ignores SIGINT and SIGQUIT in this process while
 * the child runs, and restores the previous handlers afterwards.
 */
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

extern char** environ;

namespace dw {
namespace {

bool executable(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to an executable regular file counts, and a directory with
  // execute permission does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string executableDirectory() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  // "/usr/bin/app" gives "/usr/bin"; an executable at "/app" gives "", the same as an unknown
  // directory.
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string findProgram(std::string_view name) {
  // A name with a slash is a path, not something to search for, so it finds nothing.
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  std::string dir = executableDirectory();
  if (!dir.empty() && executable(dir + "/" + std::string(name))) return dir + "/" + std::string(name);
  const char* path = std::getenv("PATH");
  if (!path) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    auto colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    // Without a colon the entry is the last one, and rest becomes empty to end the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (entry.empty()) continue;  // an empty entry would mean the current directory: not searched
    std::string candidate = std::string(entry) + "/" + std::string(name);
    if (executable(candidate)) return candidate;
  }
  return {};
}

int runProgramAndWait(const std::string& path, std::string& why) {
  if (path.empty()) {
    why = "program not found";
    return -1;
  }
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // Like a shell running a command: while the child has the terminal, an
  // interrupt typed there is the child's business, not ours.
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  // Ignored dispositions would be inherited by the child, so both signals are reset to their
  // defaults in it.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  int status = 0;
  bool waited = rc == 0;
  // The loop only runs when the spawn succeeded; otherwise rc already holds the error that
  // posix_spawn returned.
  while (waited && ::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      rc = errno;
      waited = false;
    }
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (!waited) {
    why = std::strerror(rc);
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by a signal gives 128 plus its number, as a shell reports it: SIGINT (2) gives
  // 130.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace dw
