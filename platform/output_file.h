#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// A file a report is written to: opened with the checks that keep it off the
// data files, written through a large buffer, and able to say afterwards
// whether everything written reached it, and if not, why.
//
// A regular file is never left torn. Replacing one, the output goes to a new
// file beside it (".NAME.123456.tmp") that takes the name only when closed
// with everything written; until then, and after a failure, the name keeps
// the older file whole. Appending, the file is locked against other
// appenders for the whole output and cut back to its old length after a
// failure.
namespace dw {

struct OutputOpen {
  bool append = false;     // write at the end instead of replacing
  bool noFollow = false;   // a file this program made itself: never through a link
  bool replace = false;    // a regular file is replaced whole (above), not emptied and rewritten
  bool pipes = false;      // a FIFO or pipe is taken too (one without a reader is refused)
  // Refused besides the data files below: a name ending in ".DAT" (or a
  // companion's suffix after it) and any existing file that holds a
  // database, whoever's it is.
  bool refuseDatabases = false;
  std::vector<std::string> dataPaths;  // files (with their companions) never to be opened
};

class OutputFile {
 public:
  OutputFile() = default;
  // An output still open is abandoned: the older file stays.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, creating it when missing. Only regular files,
  // character devices and (with `pipes`) FIFOs and pipes are taken (a
  // directory is refused, a FIFO never waited on), and never a data file or
  // one of its companions, whatever name leads there. False with the reason
  // in failure() when it cannot be used.
  bool open(const std::string& path, const OutputOpen& how);
  // Standard output, already open (not closed afterwards).
  bool openStandardOutput();
  bool isOpen() const { return fd_ >= 0; }

  // Buffered; a failure is remembered and later writes are dropped.
  void write(std::string_view bytes);
  // Writes out the buffer and closes; a replacement takes the name now. With
  // a failure the older file is kept instead (see above). False if any write
  // failed or the replacement could not take the name.
  bool close();
  // Closes without finishing: a replacement is removed, an append cut back.
  void abandon();

  bool failed() const { return !failure_.empty(); }
  // Why the output is incomplete ("DISK FULL"), or "" when nothing failed.
  const std::string& failure() const { return failure_; }
  // True when a failure leaves the named file as it was before this output
  // (a replaced or appended regular file); false for a device or pipe and
  // the rare file written in place (see open).
  bool keepsOlderOnFailure() const { return undoable_; }

  // Replaces the host's write() for every output file (tests inject faults
  // with it); nullptr puts the host's back.
  using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
  static void setWriteCall(WriteCall call);

 private:
  bool openReplacement(const std::string& target, const struct stat& old, bool exists);
  bool openInPlace(const std::string& path, const OutputOpen& how);
  void flush();
  void fail(int err);
  void finish(bool keep);

  int fd_ = -1;
  bool ownsFd_ = true;
  bool undoable_ = false;
  bool refuseDatabases_ = false;
  std::string temporary_;  // the replacement being written; "" when none
  std::string target_;     // the name the replacement takes
  off_t appendFrom_ = -1;  // an append's length before it; -1 when not appending
  std::string buffer_;
  std::string failure_;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the replacement being written
// before they end the program (the named file is untouched either way), so
// that a run stopped from outside leaves no temporary file. For programs
// that have no handlers of their own for these signals (the command line).
void removeUnfinishedOutputOnSignals();

// The text for a failed write's errno as the user reads it ("DISK FULL").
std::string writeFailureText(int err);

// Why an output was refused or failed (a failure() text), as a sentence for
// the command line.
std::string outputFailureSentence(const std::string& failure);

}  // namespace dw
