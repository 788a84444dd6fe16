// The viewer's line reader on arbitrary bytes: reading in blocks (of sizes
// the input chooses, down to one byte) must give exactly the lines that
// reading one byte at a time through the assembler gives, line by line and
// in runs, and again at each line's start. The case-folding search must agree
// with a plain search of the capitalised text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/folded_search.h"
#include "platform/line_file.h"

namespace {

// The scratch file is created once per process and is overwritten by each input.
const std::string& scratchPath() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/fuzz_viewer_reader.XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(tmpl);
  }();
  return path;
}

struct RefLine {
  std::int64_t start, taken;
  dw::TextLine line;
};

// Each line is found by feeding a fresh assembler from that line's start until feed refuses a
// byte; taken is how many bytes the line consumed. Starts are 1-based, as LineFile positions are.
std::vector<RefLine> referenceLines(const std::uint8_t* data, std::size_t size) {
  std::vector<RefLine> lines;
  std::size_t pos = 0;
  while (pos < size && data[pos] != dw::kEndOfFileMark) {
    dw::LineAssembler a;
    for (std::size_t p = pos; p < size; ++p)
      if (!a.feed(data[p])) break;
    // A line that consumed no bytes would keep pos in place and the loop would never end.
    if (a.taken() < 1) std::abort();
    lines.push_back({static_cast<std::int64_t>(pos) + 1, a.taken(), a.line()});
    pos += static_cast<std::size_t>(a.taken());
  }
  return lines;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void searchAgreement(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  // The needle is 1 to 6 bytes taken from the input itself, upper-cased in ASCII, so matches are
  // frequent.
  const std::size_t needleSize = 1 + data[0] % 6;
  std::string needle(reinterpret_cast<const char*>(data + 1), std::min(needleSize, size - 1));
  for (char& c : needle)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  // Both sides return npos when nothing matches, so a miss must also agree.
  check(dw::findFolded(text, needle) == upper.find(needle));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  searchAgreement(data, size);
  if (size < 2) return 0;
  // jump is 1 to 16 bytes, and run is between jump and jump + 63. Both are block sizes that split
  // lines across reads at many different points.
  const std::size_t jump = 1 + data[0] % 16;
  const std::size_t run = jump + data[1] % 64;
  data += 2;
  size -= 2;

  const std::string& path = scratchPath();
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  const std::vector<RefLine> ref = referenceLines(data, size);
  for (const std::size_t runBlock : {run, dw::LineFile::kRunBlock}) {
    dw::LineFile file(jump, runBlock);
    check(file.open(path));
    std::int64_t pos = 1;
    for (const RefLine& r : ref) {
      dw::LineSpan span;
      check(file.scanLine(pos, span));
      check(!span.atEnd && span.taken == r.taken && span.blank == dw::blankLine(r.line));
      dw::TextLine line;
      file.lastLine(line);
      check(line == r.line);
      pos += span.taken;
    }
    bool atEnd = false;
    // Right after the last reference line, the file must report its end.
    check(file.endAt(pos, atEnd) && atEnd);

    std::size_t i = 0;
    pos = 1;
    // Runs ask for 1 to 7 spans, which always fits in spans[8].
    const std::size_t max = 1 + size % 7;
    for (;;) {
      dw::LineSpan spans[8];
      std::size_t count = 0;
      check(file.scanRun(pos, spans, max, count) && count >= 1 && count <= max);
      bool end = false;
      for (std::size_t k = 0; k < count; ++k) {
        if (spans[k].atEnd) {
          // An end span may come only after every reference line has been matched, and only as the
          // last span of its run.
          check(i == ref.size() && k == count - 1);
          end = true;
          break;
        }
        check(i < ref.size() && spans[k].taken == ref[i].taken && spans[k].blank == dw::blankLine(ref[i].line));
        pos += spans[k].taken;
        ++i;
      }
      if (end) break;
      dw::TextLine line;
      file.lastLine(line);
      // After a run, lastLine holds the text of the run's last line.
      check(line == ref[i - 1].line);
    }

    // Going backwards checks that readLine at any line's start gives the same line without a
    // forward scan leading up to it.
    for (auto it = ref.rbegin(); it != ref.rend(); ++it) {
      dw::TextLine again;
      std::int64_t taken = 0;
      check(file.readLine(it->start, again, taken) && again == it->line && taken == it->taken);
    }
  }
  ::unlink(path.c_str());
  return 0;
}
