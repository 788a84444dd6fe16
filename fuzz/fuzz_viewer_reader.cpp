// The viewer's line reader on arbitrary bytes: numbering every line must end,
// every line must take at least one byte, and a line read again at its start
// must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/line_file.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = scratchPath();
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  dw::LineFile file;
  if (!file.open(path)) std::abort();
  ::unlink(path.c_str());  // read through the open descriptor; nothing left behind
  std::vector<std::pair<std::int64_t, dw::TextLine>> lines;
  std::int64_t pos = 1;
  for (;;) {
    bool atEnd = false;
    if (!file.endAt(pos, atEnd)) std::abort();
    if (atEnd) break;
    dw::TextLine line;
    std::int64_t taken = 0;
    if (!file.readLine(pos, line, taken)) std::abort();
    if (taken < 1 || pos + taken > static_cast<std::int64_t>(size) + 1) std::abort();
    lines.emplace_back(pos, line);
    pos += taken;
  }
  for (const auto& [start, line] : lines) {
    dw::TextLine again;
    std::int64_t taken = 0;
    if (!file.readLine(start, again, taken) || again != line) std::abort();
  }
  return 0;
}
