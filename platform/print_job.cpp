/*
 * Printer names map to spool files in a process-wide table: printerSpool creates one per
 * upper-cased name on first use and returns that same path on later calls, and flushPrinters hands
 * each spool with contents to lp or lpr through runQuietly, then empties the table. Spools must be
 * taken before flushPrinters runs, since it only sees names in the table.
 */
#include "platform/print_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process.h"
#include "platform/unique_file.h"

extern char** environ;

namespace dw {
namespace {

// Only ASCII letters change, so "lpt1" and "Lpt1" both give "LPT1" and other bytes stay as they
// are.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

// Printer name -> spool file.
std::map<std::string, std::string>& spools() {
  // A function-local static, so the table exists on first use whatever the order of static
  // initialisation.
  static std::map<std::string, std::string> s;
  return s;
}

}  // namespace

bool isPrinterName(std::string_view name) {
  const std::string u = upper(name);
  return u == "PRN" || u == "LPT1" || u == "LPT2" || u == "LPT3" || u == "LPT4";
}

std::string printerSpool(std::string_view name) {
  auto& s = spools();
  const std::string key = upper(name);
  auto it = s.find(key);
  if (it != s.end()) return it->second;
  // An empty result is not stored, so a later call for the same printer tries to create a spool
  // again.
  std::string spool = createUniqueFile("$P", ".PRN");
  if (!spool.empty()) s.emplace(key, spool);
  return spool;
}

int runQuietly(const std::string& program, const std::vector<std::string>& args, std::string& why) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard input, output and error all go to /dev/null, so the print system can
  // neither read the terminal nor write to it.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    why = std::strerror(rc);
    return -1;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      why = std::strerror(errno);
      return -1;
    }
  }
  // A child killed by a signal has no exit status, so it is reported like a failure to start.
  if (!WIFEXITED(status)) {
    why = "ended by a signal";
    return -1;
  }
  return WEXITSTATUS(status);
}

std::vector<PrintOutcome> flushPrinters() {
  std::vector<PrintOutcome> outcomes;
  for (const auto& [printer, spool] : spools()) {
    struct stat st {};
    // A spool that no longer exists is skipped without an outcome.
    if (::stat(spool.c_str(), &st) != 0) continue;
    if (st.st_size == 0) {
      std::remove(spool.c_str());
      continue;
    }
    PrintOutcome o{printer, spool, false, {}};
    std::string program = findProgram("lp");
    // "--" ends option parsing, so a spool name that starts with '-' is still read as a file.
    std::vector<std::string> args = {"-s", "--", spool};
    if (program.empty()) {
      program = findProgram("lpr");
      args = {"--", spool};
    }
    if (program.empty()) {
      o.why = "no print system";
    } else {
      std::string why;
      const int status = runQuietly(program, args, why);
      if (status == 0) {
        // errno is read only when the removal fails; a spool already gone counts as printed.
        o.printed = std::remove(spool.c_str()) == 0 || errno == ENOENT;
      } else {
        o.why = status < 0 ? why : "the print system refused it";
      }
    }
    outcomes.push_back(std::move(o));
  }
  // Every entry goes, kept spools included: the next use of a printer creates a new spool file.
  spools().clear();
  return outcomes;
}

}  // namespace dw
