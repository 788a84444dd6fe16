// The viewer's reading pieces on their own: the block line reader against a
// byte-at-a-time reading of the same file, the case-folding search against a
// plain one, and the on-disk line index.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/folded_search.h"
#include "platform/line_file.h"
#include "tests/common/common_fixture.h"

namespace dw::test {
namespace {

struct RefLine {
  std::int64_t start;  // from 1
  std::int64_t taken;
  TextLine line;
};

// The file's lines read one byte at a time through the assembler: the plain
// reading that the block reader must agree with.
std::vector<RefLine> referenceLines(const std::string& bytes) {
  std::vector<RefLine> lines;
  std::size_t pos = 0;
  while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) != kEndOfFileMark) {
    LineAssembler a;
    for (std::size_t p = pos; p < bytes.size(); ++p)
      if (!a.feed(static_cast<unsigned char>(bytes[p]))) break;
    lines.push_back({static_cast<std::int64_t>(pos) + 1, a.taken(), a.line()});
    pos += static_cast<std::size_t>(a.taken());
  }
  return lines;
}

std::string show(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes.substr(0, 60)) s += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "<" + std::to_string(c) + ">";
  return s + (bytes.size() > 60 ? "... (" + std::to_string(bytes.size()) + " bytes)" : "");
}

struct Blocks {
  std::size_t jump, run;
};
// Tiny blocks put lines across every boundary; the real sizes check the
// usual path.
const Blocks kBlockSizes[] = {{1, 1}, {3, 8}, {7, 7}, {16, 64}, {LineFile::kJumpBlock, LineFile::kRunBlock}};

// Reads `bytes` every way the viewer does and compares with the reference.
void expectSameLines(const std::string& bytes) {
  const std::vector<RefLine> ref = referenceLines(bytes);
  writeFile("r.txt", bytes);
  for (const Blocks& b : kBlockSizes) {
    SCOPED_TRACE(show(bytes) + " blocks " + std::to_string(b.jump) + "/" + std::to_string(b.run));
    LineFile f(b.jump, b.run);
    ASSERT_TRUE(f.open("r.txt"));
    // One line at a time, in order.
    std::int64_t pos = 1;
    for (const RefLine& r : ref) {
      LineSpan span;
      ASSERT_TRUE(f.scanLine(pos, span));
      ASSERT_FALSE(span.atEnd) << "line at " << pos;
      EXPECT_EQ(span.taken, r.taken) << "line at " << pos;
      EXPECT_EQ(span.blank, blankLine(r.line)) << "line at " << pos;
      TextLine got;
      f.lastLine(got);
      EXPECT_EQ(std::string(got.begin(), got.end()), std::string(r.line.begin(), r.line.end())) << "line at " << pos;
      pos += r.taken;
    }
    LineSpan end;
    ASSERT_TRUE(f.scanLine(pos, end));
    EXPECT_TRUE(end.atEnd);
    bool atEnd = false;
    ASSERT_TRUE(f.endAt(pos, atEnd));
    EXPECT_TRUE(atEnd);

    // In runs of every length; the last line of each run can be built.
    for (std::size_t max : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{512}}) {
      std::size_t i = 0;
      pos = 1;
      for (;;) {
        LineSpan spans[512];
        std::size_t count = 0;
        ASSERT_TRUE(f.scanRun(pos, spans, max, count));
        ASSERT_GE(count, 1u);
        ASSERT_LE(count, max);
        for (std::size_t k = 0; k < count; ++k) {
          if (spans[k].atEnd) {
            EXPECT_EQ(i, ref.size()) << "run of " << max;
            EXPECT_EQ(k, count - 1);
            break;
          }
          ASSERT_LT(i, ref.size()) << "run of " << max;
          EXPECT_EQ(spans[k].taken, ref[i].taken) << "run of " << max << ", line " << i;
          EXPECT_EQ(spans[k].blank, blankLine(ref[i].line)) << "run of " << max << ", line " << i;
          pos += spans[k].taken;
          ++i;
        }
        if (spans[count - 1].atEnd) break;
        TextLine got;
        f.lastLine(got);
        EXPECT_EQ(got, ref[i - 1].line) << "run of " << max << ", line " << i - 1;
      }
    }

    // Again at their starts, backwards, as a user going up reads them.
    for (auto it = ref.rbegin(); it != ref.rend(); ++it) {
      TextLine got;
      std::int64_t taken = 0;
      ASSERT_TRUE(f.readLine(it->start, got, taken));
      EXPECT_EQ(got, it->line) << "line at " << it->start;
      EXPECT_EQ(taken, it->taken);
    }
  }
}

class LineReaderTest : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(LineReaderTest, BlockReadingAgreesWithByteReading) {
  const std::string spaces255(255, ' ');
  const std::string cases[] = {
      "",
      "abc",
      "abc\r\n",
      "\r\n\r\n\n\n",
      "ABC\rx\r\n",                   // overwrite: xBC
      "ABC\r   \r\nnext\r\n",         // overwritten with blanks: a blank line
      "\r\f\r Page header\r\n",       // a page's first line: the form feed is overwritten
      "\r\f\r\r\n",                   // ... and kept when nothing follows it
      "a\r\r\r\nb\r\r",               // carriage returns before the line feed and at the end
      "\r\r\rb\n",                    // ... before the first character
      "x\x1ay\r\n",                   // the end-of-file mark ends line and file
      "\x1a" "hidden\r\n",
      "one\r\n\x1a\r\ntwo\r\n",
      "tab\there\fform feed\x01\x7f\xff\r\n",
      std::string(300, 'x') + "\r\n" + "short\r\n",  // cut at column 255
      spaces255 + "x\r\n",                            // what is past column 255 is not there: blank
      spaces255 + "xy\rz\r\n",                        // a carriage return brings the column back
      std::string(3000, 'q') + "\rAB\r\nend",         // longer than the small blocks
      std::string(2000, ' ') + "\r\n" + std::string(2000, 'w'),
  };
  for (const std::string& c : cases) expectSameLines(c);
}

TEST_F(LineReaderTest, RandomBytesReadTheSameEitherWay) {
  // Few distinct bytes, so that carriage returns, line feeds, blanks and
  // end-of-file marks meet in every order; now and then a long run.
  const char alphabet[] = {'a', 'B', ' ', ' ', '\r', '\r', '\n', '\n', '\f', '\x1a'};
  std::mt19937 rng(20261213);
  for (int round = 0; round < 150; ++round) {
    std::string bytes;
    const std::size_t size = rng() % 700;
    const bool marks = rng() % 4 == 0;
    while (bytes.size() < size) {
      char c = alphabet[rng() % sizeof alphabet];
      if (c == '\x1a' && !marks) c = 'a';
      const std::size_t run = rng() % 20 == 0 ? 1 + rng() % 300 : 1;
      bytes.append(run, c);
    }
    expectSameLines(bytes);
    if (HasFailure()) break;
  }
}

TEST_F(LineReaderTest, OnlyWhatIsNeededIsReadAndAllOfItInLargeBlocks) {
  std::string big;
  for (int i = 0; i < 200'000; ++i) big += "\r Detail line " + std::to_string(i) + " of a long report\r\n";
  writeFile("big.txt", big);
  LineFile f;
  ASSERT_TRUE(f.open("big.txt"));
  LineSpan span;
  ASSERT_TRUE(f.scanLine(1, span));
  EXPECT_LE(f.bytesFetched(), LineFile::kJumpBlock);  // the first line costs one small read

  std::int64_t pos = 1 + span.taken;
  std::size_t lines = 1;
  for (;;) {
    LineSpan spans[512];
    std::size_t count = 0;
    ASSERT_TRUE(f.scanRun(pos, spans, 512, count));
    bool end = false;
    for (std::size_t k = 0; k < count; ++k) {
      if (spans[k].atEnd) {
        end = true;
        break;
      }
      pos += spans[k].taken;
      ++lines;
    }
    if (end) break;
  }
  EXPECT_EQ(lines, 200'000u);
  // Every byte about once: a line across a block boundary is read again.
  EXPECT_LT(f.bytesFetched(), big.size() + big.size() / 50);
}

TEST_F(LineReaderTest, AFailedReadIsReportedWithItsCode) {
  std::filesystem::create_directory("A.DIR");  // opens, but cannot be read
  LineFile f;
  ASSERT_TRUE(f.open("A.DIR"));
  LineSpan span;
  EXPECT_FALSE(f.scanLine(1, span));
  EXPECT_EQ(errorCode(), err::AccessDenied);
  LineFile closed;
  EXPECT_FALSE(closed.scanLine(1, span));
  EXPECT_EQ(errorCode(), err::FileNotOpen);
}

// ---- The case-folding search ----

std::size_t plainFoldedFind(const std::string& text, const std::string& needle) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper.find(needle);
}

TEST(FoldedSearch, FindsAsAPlainSearchOfTheCapitalisedText) {
  struct Case {
    std::string text, needle;
    std::size_t at;
  };
  const std::size_t npos = std::string::npos;
  const Case cases[] = {
      {"the def here", "DEF", 4},
      {"Another Def", "DEF", 8},
      {"DEF", "DEF", 0},
      {"de", "DEF", npos},
      {"abc", "", 0},
      {"abc", "abc", npos},                       // a needle with small letters is never found
      {"@[`{ ", "@[`{", 0},                       // neighbours of the letters are not letters
      {"`", "@", npos},
      {"{", "[", npos},
      {"\xe1\xc1", "\xc1", 1},                     // only a to z fold
      {std::string(40, 'x') + "needle", "NEEDLE", 40},
      {std::string(15, 'n') + "NEEDLe", "NEEDLE", 15},
      {std::string(100, 'a') + "ab cd", "AB CD", 100},
      {"ab  cd ab cd", "AB CD", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(findFolded(c.text, c.needle), c.at) << c.text << " / " << c.needle;

  // Every offset against the vector width, in both cases, with near misses.
  const char alphabet[] = {'a', 'A', 'b', 'B', ' ', '@', '`', '[', '{', 'z', 'Z', '\xe1'};
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const std::size_t size = rng() % 80;
    for (std::size_t i = 0; i < size; ++i) text += alphabet[rng() % sizeof alphabet];
    std::string needle;
    if (size > 0 && rng() % 2 == 0) {
      const std::size_t from = rng() % size;
      needle = text.substr(from, 1 + rng() % 6);
      for (char& c : needle)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    } else {
      for (std::size_t i = 0, n = 1 + rng() % 4; i < n; ++i) needle += alphabet[rng() % sizeof alphabet];
    }
    ASSERT_EQ(findFolded(text, needle), plainFoldedFind(text, needle)) << show(text) << " / " << show(needle);
  }
}

// ---- The line index ----

class RecordIndexTest : public ::testing::Test {
 protected:
  ScratchDir dir;
};

TEST_F(RecordIndexTest, CreatesOnlyANewFileAndNeverFollowsALink) {
  writeFile("precious.txt", "keep me");
  writeFile("taken.tmp", "already here");
  std::filesystem::create_symlink(std::filesystem::absolute("precious.txt"), "link.tmp");
  std::filesystem::create_symlink("nowhere.txt", "dangling.tmp");
  std::filesystem::create_directory("folder.tmp");
  for (const char* name : {"taken.tmp", "link.tmp", "dangling.tmp", "folder.tmp"}) {
    RecordIndexFile f;
    EXPECT_FALSE(f.create(name)) << name;
    EXPECT_TRUE(f.nameTaken()) << name;
    EXPECT_NE(errorCode(), 0) << name;
    f.closeAndDelete();  // never made, so nothing of the name is deleted
  }
  EXPECT_EQ(readFile("precious.txt"), "keep me");
  EXPECT_EQ(readFile("taken.tmp"), "already here");
  EXPECT_TRUE(std::filesystem::is_symlink("link.tmp"));
  EXPECT_TRUE(std::filesystem::is_symlink("dangling.tmp"));
  EXPECT_FALSE(std::filesystem::exists("nowhere.txt"));

  RecordIndexFile f;
  ASSERT_TRUE(f.create("free.tmp"));
  EXPECT_FALSE(f.nameTaken());
  f.closeAndDelete();
  EXPECT_FALSE(std::filesystem::exists("free.tmp"));
}

TEST_F(RecordIndexTest, RecordsComeBackWhetherWrittenOrStillHeldBack) {
  RecordIndexFile f;
  ASSERT_TRUE(f.create("index.tmp"));
  const auto value = [](std::int32_t n) { return n * 7919 - 1'000'000; };  // negative ones too
  constexpr std::int32_t kCount = 40'000;  // more than two batches
  for (std::int32_t n = 1; n <= kCount; ++n) ASSERT_TRUE(f.add(value(n)));
  EXPECT_EQ(f.records(), kCount);
  const std::int32_t probes[] = {1, 2, 1024, 1025, 16'384, 16'385, 32'768, 32'769, 39'999, kCount};
  const auto readAll = [&] {
    for (std::int32_t n : probes) {
      std::int32_t v = 0;
      ASSERT_TRUE(f.read(n, v)) << n;
      EXPECT_EQ(v, value(n)) << n;
    }
    for (std::int32_t n = kCount; n >= 1; n -= 97) {  // backwards across the read chunks
      std::int32_t v = 0;
      ASSERT_TRUE(f.read(n, v)) << n;
      EXPECT_EQ(v, value(n)) << n;
    }
  };
  readAll();
  ASSERT_TRUE(f.flush());
  EXPECT_EQ(std::filesystem::file_size("index.tmp"), std::uintmax_t{kCount} * 4);
  readAll();
  std::int32_t v = 0;
  for (std::int32_t n : {0, -1, kCount + 1}) {
    EXPECT_FALSE(f.read(n, v)) << n;
    EXPECT_EQ(errorCode(), err::RecordNotFound) << n;
  }
}

}  // namespace
}  // namespace dw::test
