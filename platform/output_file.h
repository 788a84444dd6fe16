#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// A file a report is written to: opened with the checks that keep it off the
// data files, written through a large buffer, and able to say afterwards
// whether everything written reached it, and if not, why.
namespace dw {

struct OutputOpen {
  bool append = false;     // write at the end instead of replacing
  bool noFollow = false;   // a file this program made itself: never through a link
  std::vector<std::string> dataPaths;  // files (with their companions) never to be opened
};

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, creating it when missing. Only regular files
  // and character devices are taken (a FIFO or directory is refused, never
  // waited on), and never a data file or one of its companions, whatever
  // name leads there; a replaced file is emptied only after that check.
  // False with the reason in failure() when it cannot be used.
  bool open(const std::string& path, const OutputOpen& how);
  // Standard output, already open (not closed afterwards).
  bool openStandardOutput();
  bool isOpen() const { return fd_ >= 0; }

  // Buffered; a failure is remembered and later writes are dropped.
  void write(std::string_view bytes);
  // Writes out the buffer and closes. False if any write failed.
  bool close();

  bool failed() const { return !failure_.empty(); }
  // Why the output is incomplete ("DISK FULL"), or "" when nothing failed.
  const std::string& failure() const { return failure_; }

  // Replaces the host's write() for every output file (tests inject faults
  // with it); nullptr puts the host's back.
  using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);
  static void setWriteCall(WriteCall call);

 private:
  void flush();
  void fail(int err);

  int fd_ = -1;
  bool ownsFd_ = true;
  std::string buffer_;
  std::string failure_;
};

// The text for a failed write's errno as the user reads it ("DISK FULL").
std::string writeFailureText(int err);

}  // namespace dw
