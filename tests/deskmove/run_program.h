/*
 * Runs a program to its end with standard input read from /dev/null, and its standard output and
 * standard error written to files in a temporary directory. It then reads both files back into a
 * Ran.
 */
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Runs a program to its end as a script would, with its standard output and
// standard error caught.
namespace dw::test {

struct Ran {
  int exitCode = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
};

inline std::string wholeFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program is a path and is not looked up in PATH as posix_spawnp would; if posix_spawn fails,
// exitCode stays -1.
inline Ran runProgram(const std::string& program, const std::vector<std::string>& args) {
  TempDir io("deskrun");
  const std::string out = (io / "out").string(), err = (io / "err").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv[0] is the program path and the list ends with a null pointer; the casts only fit the
  // char* type posix_spawn takes.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Ran r;
  pid_t pid = 0;
  // Passing environ gives the child this process's environment, including the database setting.
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&fa);
  // Both files are read only after waitpid, once the child has ended and written all its output.
  r.out = wholeFile(out);
  r.err = wholeFile(err);
  return r;
}

}  // namespace dw::test
