/*
 * Support code for the common tests. It makes scratch directories with mkdtemp, reads and writes
 * whole files, and resets the screen, shared globals, shutdown steps and last error around each
 * ScreenTest. runInChild forks, runs a body in the child and collects what the child writes to a
 * pipe, plus its exit code, within a 20-second deadline. cp437 turns test text holding box-drawing
 * characters into one byte per character.
 */
#include "tests/common/common_fixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "common/globals.h"
#include "common/shutdown.h"
#include "platform/clock.h"
#include "platform/error.h"

namespace dw::test {

ScratchDir::ScratchDir() {
  previous_ = std::filesystem::current_path();
  std::string tmpl = (std::filesystem::temp_directory_path() / "deskcommon.XXXXXX").string();
  // mkdtemp fills in the XXXXXX in the template's buffer, which becomes the path. A failure
  // throws, so no half-made object is left.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Both calls use the error_code overloads, so the destructor never throws, even when the old
  // directory is gone.
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void ScreenTest::SetUp() {
  screen().reset();
  screen().setBackend(&backend);
  resetCommonGlobals();
  clearShutdownSteps();
  clearError();
}

// Undoes SetUp in the same order and also restores the host clock, so a fake clock does not leak
// into the next test.
void ScreenTest::TearDown() {
  screen().setBackend(nullptr);
  screen().reset();
  resetCommonGlobals();
  clearShutdownSteps();
  clearError();
  setClockSource({});
}

// Writes in a loop because write may take only part of the buffer. It retries on EINTR and stops
// without reporting on any other error or on a write of zero.
void sendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// If pipe or fork fails, the outcome is returned as constructed.
ChildOutcome runInChild(const std::function<void(int out)>& body) {
  ChildOutcome outcome;
  int fds[2];
  if (pipe(fds) != 0) return outcome;
  // All stdio buffers are flushed before fork, so output still buffered is not written a second
  // time by the child.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    ::close(fds[0]);
    // The child exits with 97 when the body returns and 98 when it throws. _exit skips atexit
    // handlers and static destructors, which belong to the parent.
    int code = 97;
    try {
      body(fds[1]);
    } catch (...) {
      code = 98;
    }
    ::_exit(code);
  }
  ::close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    // Each poll waits only as long as the deadline leaves. A timeout or an error ends the reading.
    int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its end: it has ended
    outcome.sent.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  for (;;) {
    // The wait uses WNOHANG so that it can be checked against the same deadline. A child still
    // running past it is killed and reaped, and the outcome is returned without an exit code.
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return outcome;
    }
    // The pipe is closed, so the child is at most a moment from ending.
    pollfd none{-1, 0, 0};
    // poll with no descriptors serves as a 1 ms sleep between checks.
    poll(&none, 0, 1);
  }
  // Only a normal exit sets the exit code; a child ended by a signal leaves these fields
  // untouched.
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exitCode = WEXITSTATUS(status);
  }
  return outcome;
}

// At each position the map entries are tried in turn. A match appends its single byte and skips
// the whole UTF-8 sequence. Otherwise an ASCII byte is copied as is and any other byte throws. For
// example, "╔═x", which is 7 bytes, becomes 3 bytes.
std::string cp437(std::string_view utf8) {
  static const std::pair<std::string_view, char> kMap[] = {
      {"╔", '\xC9'}, {"╗", '\xBB'}, {"╚", '\xC8'}, {"╝", '\xBC'}, {"═", '\xCD'}, {"║", '\xBA'},
      {"┌", '\xDA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"┘", '\xD9'}, {"─", '\xC4'}, {"│", '\xB3'},
      {"█", '\xDB'}, {"▀", '\xDF'},
  };
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool mapped = false;
    for (const auto& [from, to] : kMap)
      if (utf8.substr(i, from.size()) == from) {
        out += to;
        i += from.size();
        mapped = true;
        break;
      }
    if (!mapped) {
      if (static_cast<unsigned char>(utf8[i]) >= 0x80) throw std::runtime_error("unmapped character in test text");
      out += utf8[i++];
    }
  }
  return out;
}

}  // namespace dw::test
