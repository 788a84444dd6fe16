/*
 * Runs a built program the way a script would, and prepares the data and CSV it works on.
 * runCommand forks and points the child's standard input at /dev/null. It sends the child's output
 * and errors to two scratch files in the working directory, then reads and deletes them once the
 * child ends. writeRecords builds a fresh data file through the record engine, and the three
 * public writers pick each record kind's layout. parseCsv is the strict reader the export tests
 * check output with.
 */
#include "tests/cli/cli_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/engine/record_file.h"
#include "records/file_layouts.h"

namespace dw::test {

namespace fs = std::filesystem;

RunResult runCommand(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
  const fs::path outPath = cwd / ".cli-stdout", errPath = cwd / ".cli-stderr";
  // The pointers come from program and args, which stay alive in the child until execv replaces
  // it. execv does not search PATH, so program must be a path.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 means the files or the directory could not be set up, and 127 means execv failed. execv
    // returns only on failure.
    if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setsid();  // no controlling terminal, as under cron
    ::unsetenv("TERM");
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  RunResult r;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "cannot run " << program;
    return r;
  }
  // A normal exit gives its own status. A killed child gives 128 plus the signal, e.g. 137 for
  // signal 9, as a shell numbers it.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return r;
}

namespace {

template <class Rec>
void writeRecords(const engine::FileLayout& layout, const fs::path& dir,
                  const std::vector<std::pair<Rec, std::string>>& records) {
  engine::RecordFile f(layout, (dir / layout.fileName).string());
  ASSERT_TRUE(f.create()) << layout.fileName;
  ASSERT_TRUE(f.open()) << layout.fileName;
  // Each memo goes at the start of a blank-filled buffer of the layout's memo size, e.g. "hi" in a
  // 10-byte memo becomes hi and eight spaces. Layouts with no memo get an empty vector, and
  // records are added in the order given.
  for (const auto& [rec, memo] : records) {
    typename Rec::Image image = rec.image();
    std::vector<std::uint8_t> memoBytes;
    if (layout.memoSize > 0) {
      memoBytes.assign(static_cast<std::size_t>(layout.memoSize), ' ');
      std::copy(memo.begin(), memo.end(), memoBytes.begin());
    }
    ASSERT_TRUE(f.add(image, memoBytes)) << layout.fileName;
  }
  f.close();
}

template <class Rec>
std::vector<std::pair<Rec, std::string>> withoutMemo(const std::vector<Rec>& records) {
  std::vector<std::pair<Rec, std::string>> out;
  for (const Rec& r : records) out.emplace_back(r, std::string());
  return out;
}

}  // namespace

void writeTrackFile(const fs::path& dir, const std::vector<std::pair<TrackRecord, std::string>>& records) {
  writeRecords(trackLayout(), dir, records);
}
void writeClientsFile(const fs::path& dir, const std::vector<ClientRecord>& records) {
  writeRecords(clientsLayout(), dir, withoutMemo(records));
}
void writeTrcodeFile(const fs::path& dir, const std::vector<TrcodeRecord>& records) {
  writeRecords(trcodeLayout(), dir, withoutMemo(records));
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Reads one field at a time. A quoted field runs to a lone quote, with a doubled quote read as
// one. An unquoted field runs to a comma or CR, and after a field either a comma or CR LF must
// follow. On failure the completed rows come back, e.g. "a,b\r\nc" gives one row and "row not
// ended by CR LF at byte 6".
std::vector<std::vector<std::string>> parseCsv(std::string_view text, std::string& error) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::size_t i = 0;
  auto fail = [&](const std::string& what) {
    error = what + " at byte " + std::to_string(i);
    return rows;
  };
  while (i < text.size()) {
    std::string field;
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) return fail("unterminated quoted field");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r') {
        if (text[i] == '"' || text[i] == '\n') return fail("quote or line break in an unquoted field");
        field += text[i++];
      }
    }
    row.push_back(std::move(field));
    if (i < text.size() && text[i] == ',') {
      ++i;
      if (i == text.size()) return fail("row ends after a comma");
      continue;
    }
    if (text.substr(i, 2) != "\r\n") return fail("row not ended by CR LF");
    i += 2;
    rows.push_back(std::move(row));
    row.clear();
  }
  return rows;
}

}  // namespace dw::test
