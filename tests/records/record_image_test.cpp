// The byte images of the three records and the field tables built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "records/client_record.h"
#include "records/file_layouts.h"
#include "records/keys.h"
#include "records/track_record.h"
#include "records/trcode_record.h"

namespace dw {
namespace {

// One column as expected in the layout: name, byte offset, width, and whether it is stored as a
// real.
struct Expected {
  const char* column;
  int offset;
  int width;
  bool real;
};

// Each field must start where the previous one ended, so the running end must finish at the record
// size, with no padding. For example, clients' qnote4 at 220 with width 45 ends at 265.
void expectFields(const engine::FileLayout& l, const std::vector<Expected>& expected, int size) {
  ASSERT_EQ(l.fields.size(), expected.size());
  EXPECT_EQ(l.recordSize, size);
  int end = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].column);
    EXPECT_EQ(l.fields[i].name, expected[i].column);
    EXPECT_EQ(l.fields[i].offset, expected[i].offset);
    EXPECT_EQ(l.fields[i].width, expected[i].width);
    EXPECT_EQ(l.fields[i].kind == engine::FieldKind::Real, expected[i].real);
    EXPECT_EQ(l.fields[i].offset, end);  // contiguous, no gaps
    end = l.fields[i].offset + l.fields[i].width;
  }
  EXPECT_EQ(end, size);
}

TEST(RecordLayout, FieldsSitAtTheirDocumentedOffsets) {
  expectFields(trackLayout(),
               {{"lan", 0, 8, true},         {"doc_number", 8, 8, true},  {"date", 16, 8, true},
                {"tr_code", 24, 8, true},    {"client_ln", 32, 15, false}, {"priority", 47, 8, true},
                {"reassign", 55, 8, false},  {"date_fix", 63, 8, true},    {"total_time", 71, 8, true},
                {"fixed", 79, 3, false},     {"problem", 82, 45, false},   {"problem2", 127, 45, false},
                {"comment1", 172, 45, false}, {"comment2", 217, 45, false}, {"comment3", 262, 45, false},
                {"comment4", 307, 45, false}},
               352);
  expectFields(clientsLayout(),
               {{"client_ln", 0, 15, false},  {"first_name", 15, 20, false}, {"supervisor", 35, 15, false},
                {"mail_station", 50, 4, false}, {"location", 54, 20, false},  {"addministr", 74, 3, false},
                {"phone", 77, 8, false},       {"qnote1", 85, 45, false},     {"qnote2", 130, 45, false},
                {"qnote3", 175, 45, false},    {"qnote4", 220, 45, false}},
               265);
  expectFields(trcodeLayout(), {{"trcode", 0, 3, false}, {"trdescribe", 3, 30, false}}, 33);
  // Only the track layout carries a memo; the clients layout's memo size is 0.
  EXPECT_EQ(trackLayout().memoSize, 5535);
  EXPECT_EQ(clientsLayout().memoSize, 0);
}

TEST(RecordLayout, KeysHaveTheirComponentsAndLengths) {
  // length is the sum of the component widths. Date 8 plus doc_number 8 gives 16, and location 20
  // plus client_ln 15 gives 35.
  struct K {
    Key key;
    const engine::FileLayout& layout;
    std::vector<std::string> columns;
    int length;
  };
  const K keys[] = {
      {TRA_SUPER_KEY, trackLayout(), {"date", "doc_number"}, 16},
      {TRA_DOC_KEY, trackLayout(), {"doc_number", "date"}, 16},
      {TRA_FIXED_KEY, trackLayout(), {"fixed"}, 3},
      {CLI_NAMES2, clientsLayout(), {"client_ln"}, 15},
      {CLI_LOCATE_KEY, clientsLayout(), {"location", "client_ln"}, 35},
      {TRC_TRCODE_KEY, trcodeLayout(), {"trcode"}, 3},
      {TRC_TRDES_KEY, trcodeLayout(), {"trdescribe"}, 30},
  };
  for (const K& k : keys) {
    // at() throws on an index outside the layout's keys, which fails the test rather than reading
    // past the end.
    const auto& desc = k.layout.keys.at(static_cast<std::size_t>(k.key.index));
    std::vector<std::string> columns;
    int length = 0;
    for (int f : desc.fields) {
      // A negative field index is caught before it is used to index fields.
      ASSERT_GE(f, 0) << desc.name;
      columns.push_back(k.layout.fields[static_cast<std::size_t>(f)].name);
      length += k.layout.fields[static_cast<std::size_t>(f)].width;
    }
    EXPECT_EQ(columns, k.columns) << desc.name;
    EXPECT_EQ(length, k.length) << desc.name;
  }
}

// Reals are checked as raw bytes at their layout offsets. CLIENT_LN's five bytes are followed by
// 10 blanks to fill width 15, and FIXED's "NO" gets one blank.
TEST(RecordImage, RealsAreLittleEndianDoublesAndStringsTheirBytes) {
  TrackRecord r;
  r.DOC_NUMBER = 1.0;  // 3FF0000000000000
  r.DATE = 69035;      // 1 January 1990
  r.CLIENT_LN = "\x8E" "BERG";  // a CP437 capital A umlaut
  r.FIXED = "NO";
  const auto img = r.image();
  const std::uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::vector<std::uint8_t>(img.begin() + 8, img.begin() + 16), std::vector<std::uint8_t>(one, one + 8));
  const std::uint8_t date[8] = {0, 0, 0, 0, 0xB0, 0xDA, 0xF0, 0x40};  // 69035.0
  EXPECT_EQ(std::vector<std::uint8_t>(img.begin() + 16, img.begin() + 24), std::vector<std::uint8_t>(date, date + 8));
  EXPECT_EQ(std::string(img.begin() + 32, img.begin() + 47), std::string("\x8E" "BERG") + std::string(10, ' '));
  EXPECT_EQ(std::string(img.begin() + 79, img.begin() + 82), "NO ");
  // The final byte of the 352-byte image is blank fill.
  EXPECT_EQ(img[351], ' ');  // last byte of COMMENT4
}

template <class Rec>
void expectRoundTrip(std::mt19937& rng) {
  for (int n = 0; n < 200; ++n) {
    typename Rec::Image in;
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    Rec r;
    r.decode(in);
    EXPECT_EQ(r.image(), in);  // every byte back: NaN payloads, negative zero, bytes >= 0x80
  }
}

TEST(RecordImage, DecodingAndEncodingGiveBackEveryByte) {
  // A fixed seed makes every run test the same images. The three record types draw from one
  // generator in turn.
  std::mt19937 rng(42);
  expectRoundTrip<TrackRecord>(rng);
  expectRoundTrip<ClientRecord>(rng);
  expectRoundTrip<TrcodeRecord>(rng);
}

// Low gives each real the lowest double and fills strings with NUL bytes. High gives the largest
// double and 0xFF bytes. Blank matches a default-built record.
TEST(RecordImage, ClearingToBlankLowAndHigh) {
  TrackRecord r;
  r.clear(ClearTo::Low);
  EXPECT_EQ(r.DATE, std::numeric_limits<double>::lowest());
  EXPECT_EQ(r.FIXED.view(), std::string(3, '\0'));
  r.clear(ClearTo::High);
  EXPECT_EQ(r.DOC_NUMBER, std::numeric_limits<double>::max());
  EXPECT_EQ(r.CLIENT_LN.view(), std::string(15, '\xFF'));
  r.clear(ClearTo::Blank);
  EXPECT_EQ(r, TrackRecord{});
  EXPECT_EQ(r.DATE, 0);
  EXPECT_TRUE(r.PROBLEM.isBlank());
}

TEST(RecordImage, RecordsCompareByTheirBytes) {
  // Equality compares the byte images, and -0.0 differs from 0.0 in its sign bit.
  TrackRecord a, b;
  b.TOTAL_TIME = -0.0;  // equal as numbers, different bytes: a change
  EXPECT_FALSE(a == b);
  b.TOTAL_TIME = 0.0;
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace dw
