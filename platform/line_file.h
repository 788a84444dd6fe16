#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading a text file line by line at byte positions, and a file of 32-bit
// records kept on disk: what the report viewer needs to show a report of any
// length while reading only as far as the user goes, and to read all of it at
// the speed of the disk when it must (large blocks, memchr-style scanning).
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

// What scanning a line found out about it.
struct LineSpan {
  bool atEnd = false;      // no line starts there: the end of the file or its end-of-file mark
  std::int64_t taken = 0;  // bytes the line takes, its line feed included
  bool blank = true;       // it holds nothing but blanks once built
};

// A text file opened for reading lines at positions counted from 1. It keeps
// one block of the file in memory: a small one where the reader jumps about,
// a large one as soon as it reads on in order, so scanning the whole file
// costs a few large reads and one memchr per line.
class LineFile {
 public:
  static constexpr std::size_t kJumpBlock = 64 * 1024;
  static constexpr std::size_t kRunBlock = 1024 * 1024;

  // The block sizes are for tests, which use tiny ones to put every line
  // across a block boundary.
  explicit LineFile(std::size_t jumpBlock = kJumpBlock, std::size_t runBlock = kRunBlock);
  ~LineFile() { close(); }
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  bool open(const std::string& path);
  void close();
  bool isOpen() const { return fd_ >= 0; }

  // Locates the line that starts at `pos` without building it. Returns false
  // on a failure.
  bool scanLine(std::int64_t pos, LineSpan& span);
  // Locates up to `max` lines in order from `pos` on (at least one), as many
  // as the block in memory holds, into `spans`; `count` is how many. The last
  // may be the end. Numbering a whole file this way costs a few large reads
  // and one vector scan per line.
  bool scanRun(std::int64_t pos, LineSpan* spans, std::size_t max, std::size_t& count);
  // The line that scanLine or scanRun located last, as the viewer holds it.
  // Only valid right after the scan, when it found a line.
  void lastLine(TextLine& line) const;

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
  // Reads `size` bytes (fewer at the end of the file) from `offset` on.
  bool load(std::int64_t offset, std::size_t size);
  std::int64_t blockEnd() const { return blockStart_ + static_cast<std::int64_t>(blockLen_); }
  bool holds(std::int64_t offset) const {
    return offset >= blockStart_ && (offset < blockEnd() || (offset == blockEnd() && blockIsTail_));
  }
  // Offset of the first end-of-file mark in the block at or after `offset`
  // (the block's end when there is none).
  std::int64_t markFrom(std::int64_t offset);
  // Locates the line at `offset` in the block; false when it runs on past
  // the block's end.
  bool lineInBlock(std::int64_t offset, LineSpan& span);
  // A line that does not fit in the large block: built byte by byte.
  bool scanLongLine(std::int64_t offset, LineSpan& span);

  std::size_t jumpBlock_, runBlock_;
  int fd_ = -1;
  std::string path_;
  std::vector<unsigned char> block_;
  std::int64_t blockStart_ = 0;  // file offset (from 0) of block_[0]
  std::size_t blockLen_ = 0;
  bool blockIsTail_ = false;     // the block reaches the end of the file
  std::int64_t markSearchedFrom_ = -1, markAt_ = 0;
  std::uint64_t fetched_ = 0;

  // The line located last: its bytes in the block when no carriage return
  // inside it changes what it shows, else built by the assembler.
  const unsigned char* lastBytes_ = nullptr;
  std::size_t lastLength_ = 0;
  bool lastBuilt_ = false;
  TextLine built_{};
};

// A file of signed 32-bit records numbered from 1, only ever added to at the
// end. Used for temporary indexes: created new (never an existing file,
// never through a link) and deleted when done. Added records are written in
// batches; flush() writes what is still held back.
class RecordIndexFile {
 public:
  RecordIndexFile() = default;
  ~RecordIndexFile() { close(); }
  RecordIndexFile(const RecordIndexFile&) = delete;
  RecordIndexFile& operator=(const RecordIndexFile&) = delete;

  // Fails, with nameTaken() set, when anything (a file, a link, a folder)
  // already has the name.
  bool create(const std::string& path);
  bool nameTaken() const { return nameTaken_; }
  bool read(std::int32_t n, std::int32_t& value);
  bool add(std::int32_t value);
  bool flush();
  std::int32_t records() const { return records_; }
  // Closing and deleting report nothing: the file was only ever ours.
  void close();
  void closeAndDelete();
  const std::string& path() const { return path_; }

 private:
  static constexpr std::size_t kBatch = 16 * 1024;     // records written at once
  static constexpr std::size_t kReadChunk = 1024;      // records read at once
  bool transfer(unsigned char* bytes, std::size_t size, std::int64_t at, bool writing);

  int fd_ = -1;
  std::string path_;
  bool nameTaken_ = false;
  std::int32_t records_ = 0;  // added, written or not
  std::int32_t written_ = 0;  // on disk
  std::vector<std::int32_t> pending_;
  std::vector<std::int32_t> chunk_;  // records chunkFirst_ on, as last read
  std::int32_t chunkFirst_ = 0;
};

// Bytes of memory the host can still give this program.
std::int64_t freeMemory();

}  // namespace dw
