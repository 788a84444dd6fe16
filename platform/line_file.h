#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading a text file line by line at byte positions, and a file of 32-bit
// records kept on disk: what the report viewer needs to show a report of any
// length while reading only as far as the user goes.
//
// Both classes set the last error (platform/error.h) on every operation, so a
// caller hands a failure to CHKERR like that of any other file operation.
namespace dw {

// A line as the viewer holds it: 255 characters, blank-filled on the right.
constexpr std::size_t kTextLineWidth = 255;
using TextLine = std::array<char, kTextLineWidth>;

constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kEndOfFileMark = 26;

// Builds one line from its bytes. A carriage return sets the writing column
// back to the first, so what follows overwrites the line from there and the
// line keeps the greater length; characters beyond column 255 are dropped.
// Everything else, control characters included, is stored unchanged.
class LineAssembler {
 public:
  LineAssembler() { clear(); }
  void clear();
  // Takes one byte. Returns false when the byte ends the line: a line feed
  // (which counts as taken) or the end-of-file mark (which does not).
  bool feed(unsigned char byte);
  // Bytes of the file the line has taken so far.
  std::int64_t taken() const { return taken_; }
  const TextLine& line() const { return line_; }

 private:
  TextLine line_;
  std::size_t column_ = 0;  // where the next character goes, 0-based
  std::int64_t taken_ = 0;
};

// True when the line holds nothing but blanks.
bool blankLine(const TextLine& line);
// The line's length without its trailing blanks.
std::size_t lineLength(const TextLine& line);

// A text file opened for reading lines at positions counted from 1.
class LineFile {
 public:
  LineFile() = default;
  ~LineFile() { close(); }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  bool open(const std::string& path);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // Whether a line starts at `pos`: false when no byte is there or the byte
  // there is the end-of-file mark. Sets `atEnd`; returns false on a failure.
  bool endAt(std::int64_t pos, bool& atEnd);
  // Reads the line that starts at `pos` into `line`; `taken` is the number of
  // bytes it took, its line feed included. A line with no bytes left to read
  // is empty and takes nothing.
  bool readLine(std::int64_t pos, TextLine& line, std::int64_t& taken);

  // Bytes fetched from the disk since the file was opened.
  std::uint64_t bytesFetched() const { return fetched_; }

 private:
  // Makes the byte at `pos` available; `have` is false past the end.
  bool byteAt(std::int64_t pos, unsigned char& byte, bool& have);

  static constexpr std::size_t kBlock = 4096;
  int fd_ = -1;
  std::vector<unsigned char> block_;
  std::int64_t blockStart_ = 0;  // position of block_[0]
  std::uint64_t fetched_ = 0;
};

// A file of signed 32-bit records numbered from 1, only ever added to at the
// end. Used for temporary indexes: created empty (replacing a file of the
// same name) and deleted when done.
class RecordIndexFile {
 public:
  RecordIndexFile() = default;
  ~RecordIndexFile() { close(); }
  RecordIndexFile(const RecordIndexFile&) = delete;
  RecordIndexFile& operator=(const RecordIndexFile&) = delete;

  bool create(const std::string& path);
  bool read(std::int32_t n, std::int32_t& value);
  bool add(std::int32_t value);
  std::int32_t records() const { return records_; }
  // Closing and deleting report nothing: the file was only ever ours.
  void close();
  void closeAndDelete();
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::int32_t records_ = 0;
};

// Bytes of memory the host can still give this program.
std::int64_t freeMemory();

}  // namespace dw
