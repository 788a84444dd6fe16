#pragma once
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

// A temporary directory for data files, removed with everything in it when
// the test ends. With `enter`, the test runs in it and the previous working
// directory is restored afterwards.
namespace dw::test {

class ScratchDir {
 public:
  explicit ScratchDir(bool enter = false) {
    char tmpl[] = "/tmp/deskwatch-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    if (enter) {
      char cwd[PATH_MAX];
      if (!::getcwd(cwd, sizeof cwd)) throw std::runtime_error("getcwd failed");
      previous_ = cwd;
      if (::chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
    }
  }
  ~ScratchDir() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::perror("chdir back");
    ::chmod(path_.c_str(), 0700);
    ::nftw(
        path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Runs a shell command (the sqlite3 tool, as a user would) and returns its
// exit status.
inline int shell(const std::string& command) { return std::system(command.c_str()); }

// Waits for a condition with a deadline instead of a fixed sleep.
template <class F>
bool waitFor(F&& condition, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace dw::test
