#include "platform/line_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/error.h"
#include "platform/io_fault.h"
#include "platform/textfile.h"

namespace dw {

void LineAssembler::clear() {
  line_.fill(' ');
  column_ = 0;
  taken_ = 0;
}

bool LineAssembler::feed(unsigned char byte) {
  if (byte == kEndOfFileMark) return false;
  ++taken_;
  if (byte == kLineFeed) return false;
  if (byte == kCarriageReturn) {
    column_ = 0;
    return true;
  }
  if (column_ < kTextLineWidth) line_[column_] = static_cast<char>(byte);
  // The column keeps counting past the edge so that characters after a long
  // run stay dropped until a carriage return brings the column back.
  if (column_ <= kTextLineWidth) ++column_;
  return true;
}

bool blankLine(const TextLine& line) { return lineLength(line) == 0; }

std::size_t lineLength(const TextLine& line) {
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  return n;
}

// ---- LineFile ----

LineFile::LineFile(std::size_t jumpBlock, std::size_t runBlock)
    : jumpBlock_(std::max<std::size_t>(1, jumpBlock)), runBlock_(std::max(jumpBlock_, runBlock)) {}

bool LineFile::open(const std::string& path) {
  close();
  int fd;
  do {
    // O_NONBLOCK: a FIFO of that name must not stop us waiting for a writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setError(errno == ENOENT ? err::FileNotFound : codeForErrno(errno));
    return false;
  }
  fd_ = fd;
  path_ = path;
  fetched_ = 0;
  clearError();
  return true;
}

void LineFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  block_.clear();
  block_.shrink_to_fit();
  blockStart_ = 0;
  blockLen_ = 0;
  blockIsTail_ = false;
  markSearchedFrom_ = -1;
  lastBytes_ = nullptr;
  lastLength_ = 0;
  lastBuilt_ = false;
}

bool LineFile::load(std::int64_t offset, std::size_t size) {
  if (block_.size() < size) block_.resize(size);
  std::size_t got = 0;
  bool tail = false;
  while (got < size) {
    ssize_t n;
    if (const int fault = ioFault(path_, IoOp::Read)) {
      errno = fault;
      n = -1;
    } else {
      n = ::pread(fd_, block_.data() + got, size - got, static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = codeForErrno(errno);
      blockLen_ = 0;
      blockIsTail_ = false;
      markSearchedFrom_ = -1;
      setError(code);
      return false;
    }
    if (n == 0) {
      tail = true;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  blockStart_ = offset;
  blockLen_ = got;
  blockIsTail_ = tail;
  markSearchedFrom_ = -1;
  fetched_ += got;
  return true;
}

std::int64_t LineFile::markFrom(std::int64_t offset) {
  // One search serves every later line of the block up to the mark it found.
  if (markSearchedFrom_ < 0 || offset < markSearchedFrom_ || offset > markAt_) {
    const auto* from = block_.data() + (offset - blockStart_);
    const auto* mark =
        static_cast<const unsigned char*>(std::memchr(from, kEndOfFileMark, static_cast<std::size_t>(blockEnd() - offset)));
    markSearchedFrom_ = offset;
    markAt_ = mark ? blockStart_ + (mark - block_.data()) : blockEnd();
  }
  return markAt_;
}

namespace {

// Success leaves the last error at 0; setting it afresh for every line would
// cost more than the line itself.
inline void succeeded() {
  if (errorCode() != 0) clearError();
}

// The first carriage return or line feed in [p, stop), or stop.
const unsigned char* findBreak(const unsigned char* p, const unsigned char* stop) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ret = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  for (; stop - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, feed), _mm_cmpeq_epi8(v, ret)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  while (p < stop && *p != kLineFeed && *p != kCarriageReturn) ++p;
  return p;
}

}  // namespace

bool LineFile::lineInBlock(std::int64_t offset, LineSpan& span) {
  const auto available = static_cast<std::size_t>(blockEnd() - offset);
  const unsigned char* begin = block_.data() + (offset - blockStart_);
  if (available == 0 || *begin == kEndOfFileMark) {
    span.atEnd = true;
    span.taken = 0;
    span.blank = true;
    return true;
  }
  // The end-of-file mark ends the line, and the file, wherever it stands.
  const std::int64_t mark =
      markSearchedFrom_ >= 0 && offset >= markSearchedFrom_ && offset <= markAt_ ? markAt_ : markFrom(offset);
  const bool markInBlock = mark < blockEnd();
  const unsigned char* stop = begin + (mark - offset);

  // Carriage returns before the first character change nothing; nor do
  // those right before the line feed. One anywhere else makes what follows
  // overwrite the line from its start, and the line is built as the
  // assembler builds it.
  const unsigned char* text = begin;
  while (text < stop && *text == kCarriageReturn) ++text;
  const unsigned char* textEnd = findBreak(text, stop);
  const unsigned char* feed = textEnd;  // the line feed, or stop
  bool overwritten = false;
  if (feed < stop && *feed == kCarriageReturn) {
    while (feed < stop && *feed == kCarriageReturn) ++feed;
    if (feed < stop && *feed != kLineFeed) {
      overwritten = true;
      const void* f = std::memchr(feed, kLineFeed, static_cast<std::size_t>(stop - feed));
      feed = f ? static_cast<const unsigned char*>(f) : stop;
    }
  }
  if (feed == stop && !markInBlock && !blockIsTail_) return false;  // it goes on past the block

  span.atEnd = false;
  span.taken = (feed - begin) + (feed < stop ? 1 : 0);
  if (overwritten) {
    LineAssembler a;
    for (const unsigned char* p = begin; p < feed; ++p) a.feed(*p);
    built_ = a.line();
    lastBuilt_ = true;
    span.blank = blankLine(built_);
    return true;
  }
  lastBuilt_ = false;
  lastBytes_ = text;
  lastLength_ = std::min(static_cast<std::size_t>(textEnd - text), kTextLineWidth);
  span.blank = true;
  for (std::size_t i = 0; i < lastLength_; ++i)
    if (text[i] != ' ') {
      span.blank = false;
      break;
    }
  return true;
}

bool LineFile::scanLine(std::int64_t pos, LineSpan& span) {
  span = LineSpan{};
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  if (pos < 1) {
    span.atEnd = true;
    succeeded();
    return true;
  }
  const std::int64_t offset = pos - 1;
  // Reading on from the block (or across its end) is a run: large reads.
  // Anywhere else is a jump: a small read, so showing a page costs little.
  const bool run = blockLen_ > 0 && offset >= blockStart_ && offset <= blockEnd();
  if (!holds(offset) && !load(offset, run ? runBlock_ : jumpBlock_)) return false;
  if (!lineInBlock(offset, span)) {
    // The line runs past the block: read again from its start, unless the
    // block already is a large one that starts there.
    if (blockStart_ == offset && blockLen_ >= runBlock_) return scanLongLine(offset, span);
    if (!load(offset, runBlock_)) return false;
    if (!lineInBlock(offset, span)) return scanLongLine(offset, span);
  }
  succeeded();
  return true;
}

bool LineFile::scanRun(std::int64_t pos, LineSpan* spans, std::size_t max, std::size_t& count) {
  count = 0;
  if (max == 0) {
    succeeded();
    return true;
  }
  if (!scanLine(pos, spans[0])) return false;
  count = 1;
  std::int64_t offset = pos - 1 + spans[0].taken;
  while (count < max && !spans[count - 1].atEnd && offset >= blockStart_ && offset < blockEnd()) {
    if (!lineInBlock(offset, spans[count])) break;  // the next call reads on
    offset += spans[count].taken;
    ++count;
  }
  return true;
}

bool LineFile::scanLongLine(std::int64_t offset, LineSpan& span) {
  LineAssembler a;
  std::int64_t at = offset;
  bool more = true;
  while (more) {
    if (!holds(at) && !load(at, runBlock_)) return false;
    const unsigned char* p = block_.data() + (at - blockStart_);
    const unsigned char* end = block_.data() + blockLen_;
    for (; p < end; ++p)
      if (!a.feed(*p)) {
        more = false;
        break;
      }
    at = blockEnd();
    if (blockIsTail_) more = false;
  }
  built_ = a.line();
  lastBuilt_ = true;
  span.taken = a.taken();
  span.blank = blankLine(built_);
  clearError();
  return true;
}

void LineFile::lastLine(TextLine& line) const {
  if (lastBuilt_) {
    line = built_;
    return;
  }
  if (lastLength_ > 0) std::memcpy(line.data(), lastBytes_, lastLength_);
  std::memset(line.data() + lastLength_, ' ', kTextLineWidth - lastLength_);
}

bool LineFile::endAt(std::int64_t pos, bool& atEnd) {
  LineSpan span;
  if (!scanLine(pos, span)) return false;
  atEnd = span.atEnd;
  return true;
}

bool LineFile::readLine(std::int64_t pos, TextLine& line, std::int64_t& taken) {
  LineSpan span;
  if (!scanLine(pos, span)) return false;
  if (span.atEnd) {
    line.fill(' ');
    taken = 0;
  } else {
    lastLine(line);
    taken = span.taken;
  }
  return true;
}

// ---- RecordIndexFile ----

bool RecordIndexFile::create(const std::string& path) {
  closeAndDelete();  // a file made earlier by this object is ours to remove
  nameTaken_ = false;
  int fd;
  if (const int fault = ioFault(path, IoOp::Create)) {
    errno = fault;
    fd = -1;
  } else {
    do {
      // Never an existing file and never through a link: in a shared folder
      // a name planted in advance must not lead our writes anywhere.
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    nameTaken_ = errno == EEXIST;
    setError(codeForErrno(errno));
    return false;
  }
  fd_ = fd;
  path_ = path;
  records_ = 0;
  written_ = 0;
  pending_.clear();
  pending_.reserve(kBatch);
  chunk_.clear();
  chunkFirst_ = 0;
  clearError();
  return true;
}

bool RecordIndexFile::transfer(unsigned char* bytes, std::size_t size, std::int64_t at, bool writing) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n;
    if (const int fault = ioFault(path_, writing ? IoOp::Write : IoOp::Read)) {
      errno = fault;
      n = -1;
    } else {
      const auto where = static_cast<off_t>(at + static_cast<std::int64_t>(done));
      n = writing ? ::pwrite(fd_, bytes + done, size - done, where) : ::pread(fd_, bytes + done, size - done, where);
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = codeForErrno(errno);
      if (errno == ENOSPC)
        setError(code, "DISK FULL");
      else
        setError(code);
      return false;
    }
    if (n == 0) {  // the records are not all there
      setError(writing ? err::AccessDenied : err::RecordNotFound);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  clearError();
  return true;
}

namespace {

void encode(std::int32_t value, unsigned char* b) {
  const auto u = static_cast<std::uint32_t>(value);
  b[0] = static_cast<unsigned char>(u);
  b[1] = static_cast<unsigned char>(u >> 8);
  b[2] = static_cast<unsigned char>(u >> 16);
  b[3] = static_cast<unsigned char>(u >> 24);
}

std::int32_t decode(const unsigned char* b) {
  const std::uint32_t u = std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
                          std::uint32_t{b[3]} << 24;
  return static_cast<std::int32_t>(u);
}

}  // namespace

bool RecordIndexFile::read(std::int32_t n, std::int32_t& value) {
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  if (n < 1 || n > records_) {
    setError(err::RecordNotFound);
    return false;
  }
  if (n > written_) {
    value = pending_[static_cast<std::size_t>(n - written_ - 1)];
    succeeded();
    return true;
  }
  const auto inChunk = static_cast<std::size_t>(n - chunkFirst_);
  if (chunkFirst_ < 1 || n < chunkFirst_ || inChunk >= chunk_.size()) {
    // The chunk around n, so that reading on in order costs one read a chunk.
    const std::int32_t first = n - (n - 1) % static_cast<std::int32_t>(kReadChunk);
    const auto count = static_cast<std::size_t>(std::min<std::int32_t>(static_cast<std::int32_t>(kReadChunk),
                                                                       written_ - first + 1));
    std::vector<unsigned char> bytes(count * 4);
    chunk_.clear();
    chunkFirst_ = 0;
    if (!transfer(bytes.data(), bytes.size(), static_cast<std::int64_t>(first - 1) * 4, false)) return false;
    chunk_.resize(count);
    for (std::size_t i = 0; i < count; ++i) chunk_[i] = decode(&bytes[i * 4]);
    chunkFirst_ = first;
  }
  value = chunk_[static_cast<std::size_t>(n - chunkFirst_)];
  succeeded();
  return true;
}

bool RecordIndexFile::add(std::int32_t value) {
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  if (pending_.size() >= kBatch && !flush()) return false;
  pending_.push_back(value);
  ++records_;
  succeeded();
  return true;
}

bool RecordIndexFile::flush() {
  if (fd_ < 0) {
    setError(err::FileNotOpen);
    return false;
  }
  if (pending_.empty()) {
    succeeded();
    return true;
  }
  std::vector<unsigned char> bytes(pending_.size() * 4);
  for (std::size_t i = 0; i < pending_.size(); ++i) encode(pending_[i], &bytes[i * 4]);
  if (!transfer(bytes.data(), bytes.size(), static_cast<std::int64_t>(written_) * 4, true)) return false;
  written_ += static_cast<std::int32_t>(pending_.size());
  pending_.clear();
  return true;
}

void RecordIndexFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  pending_.clear();
  chunk_.clear();
  chunkFirst_ = 0;
}

void RecordIndexFile::closeAndDelete() {
  close();
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  records_ = 0;
  written_ = 0;
}

std::int64_t freeMemory() {
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  if (pages < 0 || size < 0) return 0;
  return static_cast<std::int64_t>(pages) * size;
}

}  // namespace dw
