// Positioning and stepping in key order, with and without a row filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/error.h"
#include "tests/engine/engine_choice.h"
#include "tests/engine/open_track.h"
#include "tests/engine/scratch_dir.h"
#include "tests/engine/track_io.h"

namespace dw {
namespace {

using engine::RecPos;
using test::assignment;
using test::TrackIo;

using test::kDoc;
using test::kFixed;
using test::kFixedField;
using test::kSuper;

// Fixture for the key-order tests; each test starts on the open TRACK file that OpenTrackTest
// provides, and the record positions collected here are compared against the order the engine
// reads back.
class Cursor : public test::OpenTrackTest {
 protected:
  // Returns the file's position right after the add, which identifies the new record. A failed add
  // is still counted as a test failure, and whatever position is current is returned.
  RecPos add(const TrackRecord& r) {
    EXPECT_TRUE(t.add(r)) << errorText();
    return t.file.position();
  }
};

// Trace: a=(70001,5), b=(70000,9), c=(70001,5), d=(0,7), e=(70001,5), given as date and DOC.
TEST_P(Cursor, KeyOrderWithEqualValuesInTheOrderOfAddingAndZeroDateFirst) {
  const RecPos a = add(assignment(70001, 5));
  const RecPos b = add(assignment(70000, 9));
  const RecPos c = add(assignment(70001, 5));  // same date and DOC as a
  const RecPos d = add(assignment(0, 7));      // no date
  const RecPos e = add(assignment(70001, 5));

  // By kSuper, date 0 comes first (d), then 70000 (b), then the three equal 70001 records in the
  // order they were added.
  EXPECT_EQ(t.positionsInOrder(kSuper), (std::vector<RecPos>{d, b, a, c, e}));
  // By kDoc the order is 5,5,5 (a,c,e in adding order), then 7 (d), then 9 (b).
  EXPECT_EQ(t.positionsInOrder(kDoc), (std::vector<RecPos>{a, c, e, d, b}));
  // Backward is the exact reverse of forward, so equal values come back newest first.
  EXPECT_EQ(t.positionsBackward(kSuper), (std::vector<RecPos>{e, c, a, b, d}));
  EXPECT_EQ(t.file.count(), 5);
}

// Error 33 is reported at both ends. The buffer keeps the last record read, and bof/eof agree with
// where the reads stopped.
TEST_P(Cursor, ReadingPastEitherEndGives33AndTheEndTestsSeeIt) {
  add(assignment(1, 1));
  add(assignment(2, 2));
  t.file.setStart(kSuper);
  EXPECT_TRUE(t.file.bof());
  EXPECT_FALSE(t.file.eof());
  ASSERT_TRUE(t.next());
  ASSERT_TRUE(t.next());
  EXPECT_TRUE(t.file.eof());
  EXPECT_FALSE(t.next());
  EXPECT_EQ(errorCode(), 33);
  EXPECT_EQ(t.rec.DATE, 2);  // the buffer keeps the last record read

  t.file.setEnd(kSuper);
  EXPECT_TRUE(t.file.eof());
  ASSERT_TRUE(t.previous());
  ASSERT_TRUE(t.previous());
  EXPECT_TRUE(t.file.bof());
  EXPECT_FALSE(t.previous());
  EXPECT_EQ(errorCode(), 33);
  // Only keys the file has can start a sequence; key 7 is refused with 56.
  EXPECT_FALSE(t.file.setStart(7));
  EXPECT_EQ(errorCode(), 56);
}

// Without a setStart, setBefore or setAfter there is no sequence: next fails with 33 and eof
// reports true.
TEST_P(Cursor, NoSequenceSetGives33) {
  add(assignment(1, 1));
  EXPECT_FALSE(t.next());
  EXPECT_EQ(errorCode(), 33);
  EXPECT_TRUE(t.file.eof());
}

// Keys are DOC 10, 20, 20, 30 on one date. Example: {15,false} reads 20 going forward and 10 going
// back. {20,true} lands past both 20s, so it reads 30 forward and the second 20 back.
TEST_P(Cursor, PositionAtAKeyValueReadsTheFirstRecordAtOrAfterIt) {
  for (int doc : {10, 20, 20, 30}) add(assignment(70000, doc));
  struct Case {
    double doc;
    bool after;
    // 0 in expectNext or expectPrevious means the read must fail.
    double expectNext;  // 0: none
    double expectPrevious;
  };
  const Case cases[] = {
      {20, false, 20, 10}, {15, false, 20, 10}, {20, true, 30, 20},
      {5, false, 10, 0},   {99, false, 0, 30},  {30, true, 0, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "doc " << c.doc << (c.after ? " after" : " before"));
    TrackRecord key = assignment(70000, c.doc);
    c.after ? t.setAfter(kSuper, key) : t.setBefore(kSuper, key);
    if (c.expectNext) {
      ASSERT_TRUE(t.next());
      EXPECT_EQ(t.rec.DOC_NUMBER, c.expectNext);
    } else {
      EXPECT_FALSE(t.next());
    }
    // Positioning is repeated because the next() above moved the cursor.
    c.after ? t.setAfter(kSuper, key) : t.setBefore(kSuper, key);
    if (c.expectPrevious) {
      ASSERT_TRUE(t.previous());
      EXPECT_EQ(t.rec.DOC_NUMBER, c.expectPrevious);
    } else {
      EXPECT_FALSE(t.previous());
    }
  }
}

// Five records share one key value; a record position picks a point among them.
TEST_P(Cursor, PositionAtAKeyValueAndRecordPositionAmongEqualValues) {
  std::vector<RecPos> same;
  for (int i = 0; i < 5; ++i) same.push_back(add(assignment(70000, 42)));
  const TrackRecord key = assignment(70000, 42);

  // Before same[2]: next reads same[2] itself, and previous (checked below) reads same[1].
  t.setBefore(kSuper, key, same[2]);  // reading goes on from that very record
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), same[2]);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), same[3]);

  // After same[2]: next reads same[3], and previous reads same[2].
  t.setAfter(kSuper, key, same[2]);  // just after it
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), same[3]);
  t.setAfter(kSuper, key, same[2]);
  ASSERT_TRUE(t.previous());
  EXPECT_EQ(t.file.position(), same[2]);

  t.setBefore(kSuper, key, same[2]);
  ASSERT_TRUE(t.previous());
  EXPECT_EQ(t.file.position(), same[1]);

  // The record itself was deleted meanwhile: reading goes on with the next.
  ASSERT_TRUE(t.get(same[2]));
  // The position is still accepted after its record is removed; reading goes on with same[3].
  ASSERT_TRUE(t.file.remove());
  t.setBefore(kSuper, key, same[2]);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), same[3]);
}

// The cursor sits between records: after next reads p[1], previous reads p[1] again, then p[0].
TEST_P(Cursor, NextAndPreviousTurnAroundOnTheSameRecord) {
  std::vector<RecPos> p;
  for (int i = 1; i <= 4; ++i) p.push_back(add(assignment(i, 0)));
  t.file.setStart(kSuper);
  ASSERT_TRUE(t.next());
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), p[1]);
  ASSERT_TRUE(t.previous());
  EXPECT_EQ(t.file.position(), p[1]);
  ASSERT_TRUE(t.previous());
  EXPECT_EQ(t.file.position(), p[0]);
}

// skip returns how many records it moved over. Near an end that can be fewer than asked, and it is
// not an error.
TEST_P(Cursor, SkipMovesWithoutReadingAndStopsAtTheEnds) {
  std::vector<RecPos> p;
  for (int i = 1; i <= 6; ++i) p.push_back(add(assignment(i, 0)));

  // A record with up to three records above it.
  t.setBefore(kSuper, assignment(5, 0), p[4]);
  // Before p[4], skipping -3 passes p[3], p[2] and p[1], so the next read is p[1].
  EXPECT_EQ(t.file.skip(-3), 3);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), p[1]);

  // Near the start there are fewer.
  t.setBefore(kSuper, assignment(2, 0), p[1]);
  // Before p[1] only p[0] lies above, so the skip returns 1 and the error code stays 0.
  EXPECT_EQ(t.file.skip(-3), 1);
  EXPECT_EQ(errorCode(), 0);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), p[0]);

  // Step back one and read the next: the same record again.
  ASSERT_TRUE(t.next());
  // After reading p[0] and p[1], the cursor is past p[1]; one step back puts it before p[1] again.
  EXPECT_EQ(t.file.skip(-1), 1);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), p[1]);

  t.file.setStart(kSuper);
  // From the start of six records, skip(100) moves 6 and leaves eof set.
  EXPECT_EQ(t.file.skip(100), 6);
  EXPECT_TRUE(t.file.eof());
}

// After reading a in sequence, get(c) makes c current, yet the next sequential read is b.
TEST_P(Cursor, ReadsByPositionAndKeyLeaveTheSequenceAlone) {
  const RecPos a = add(assignment(1, 1));
  const RecPos b = add(assignment(2, 2));
  const RecPos c = add(assignment(3, 3));
  t.file.setStart(kSuper);
  ASSERT_TRUE(t.next());
  ASSERT_TRUE(t.get(c));
  EXPECT_EQ(t.file.position(), c);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.file.position(), b);
  (void)a;
}

TEST_P(Cursor, FilteredStepsReadOnlyMatchingRecordsInKeyOrder) {
  std::vector<RecPos> open;
  for (int i = 0; i < 60; ++i) {
    // i%7==3 marks 9 of the 60 records open (i = 3, 10, ..., 59). The others get "YES" for odd i
    // and an empty FIXED for even i.
    const bool isOpen = i % 7 == 3;
    const RecPos p = add(assignment(70000 + (i * 11) % 17, i, isOpen ? "NO" : (i % 2 ? "YES" : "")));
    if (isOpen) open.push_back(p);
  }
  engine::RowFilter noFilter;
  noFilter.equal(kFixedField, "NO");
  const auto all = t.positionsInOrder(kSuper);
  std::vector<RecPos> expected;
  for (RecPos p : all) {
    if (std::find(open.begin(), open.end(), p) != open.end()) expected.push_back(p);
  }
  // The expected result is the unfiltered kSuper order with non-open records dropped.
  EXPECT_EQ(t.positionsInOrder(kSuper, noFilter), expected);
  auto backward = t.positionsBackward(kSuper, noFilter);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  // Also through a key that has no index for this filter.
  EXPECT_EQ(t.positionsInOrder(kDoc, noFilter).size(), expected.size());

  // Continuing after a row of a page: the next open record after it.
  ASSERT_TRUE(t.get(expected[2]));
  // Positioning after the record just read, at its own position, makes the filtered next skip to
  // expected[3].
  t.setAfter(kSuper, t.rec, expected[2]);
  ASSERT_TRUE(t.next(noFilter));
  EXPECT_EQ(t.file.position(), expected[3]);
  EXPECT_EQ(t.rec.FIXED, "NO");
}

TEST_P(Cursor, StringKeysCompareAsUnsignedBytesAndComeBackExactly) {
  // CP437 bytes above 0x7F sort after ASCII; blanks and NUL inside are data.
  const std::string values[] = {std::string("\x80\xE9t\xE9", 4), "ZZZ", std::string("A\0B", 3), "A B", " ", "\xFF\xFF\xFF"};
  std::vector<std::string> stored;
  for (const std::string& v : values) {
    TrackRecord r = assignment(1, 1);
    r.FIXED = v;
    add(r);
    // The value is taken as the field holds it after assignment, not v, so the comparison uses
    // what was actually stored.
    stored.push_back(std::string(r.FIXED.view()));
  }
  // Bytes are sorted as unsigned, so 0x80 and 0xFF come after ASCII, matching the engine's order.
  std::sort(stored.begin(), stored.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  });
  std::vector<std::string> read;
  t.file.setStart(kFixed);
  while (t.next()) read.push_back(std::string(t.rec.FIXED.view()));
  EXPECT_EQ(read, stored);

  TrackRecord key = assignment(1, 1);
  key.FIXED = std::string("A\0B", 3);
  auto img = key.image();
  // A key image holding a NUL byte still finds the record, and decoding returns all three bytes.
  ASSERT_TRUE(t.file.getByKey(kFixed, img, t.img, {}));
  t.rec.decode(t.img);
  EXPECT_EQ(t.rec.FIXED.view(), std::string_view("A\0B", 3));
}

// Of the two equal (7,3) records, the one added first is found. A miss gives 35 and leaves
// position 0.
TEST_P(Cursor, ReadByKeyFindsTheFirstOfEqualValuesOr35) {
  add(assignment(5, 1));
  const RecPos first = add(assignment(7, 3));
  add(assignment(7, 3));
  auto img = assignment(7, 3).image();
  ASSERT_TRUE(t.file.getByKey(kSuper, img, t.img, {}));
  EXPECT_EQ(t.file.position(), first);
  img = assignment(7, 4).image();
  EXPECT_FALSE(t.file.getByKey(kSuper, img, t.img, {}));
  EXPECT_EQ(errorCode(), 35);
  // The record found before does not stay current: a look-up that opens on
  // the current record must not open on it.
  EXPECT_EQ(t.file.position(), 0);
}

DESK_ON_BOTH_ENGINES(Cursor);

}  // namespace
}  // namespace dw

namespace dw {
namespace {

// The work of walking a key, as the engine counts it.
std::int64_t walkCost(test::TrackIo& t, int key, const engine::RowFilter& f = {}) {
  // The cost is the difference in the engine's workSteps counter across a full walk from setStart
  // until next fails.
  const std::int64_t before = t.file.workSteps();
  t.file.setStart(key);
  while (t.next(f)) {
  }
  return t.file.workSteps() - before;
}

class CursorCost : public test::OpenTrackTest {
 protected:
  void fill(int n, int openEvery) {
    ASSERT_TRUE(t.file.beginBatch());
    // Record i gets date 70000+(i*37)%365 and DOC i%500. FIXED is "NO" when i is a multiple of
    // openEvery and "YES" otherwise, so openEvery 1 makes every record "NO".
    for (int i = 0; i < n; ++i) ASSERT_TRUE(t.add(test::assignment(70000 + (i * 37) % 365, i % 500, i % openEvery ? "YES" : "NO")));
    ASSERT_TRUE(t.file.commitBatch());
  }
};

TEST_P(CursorCost, StepsAmongManyEqualKeyValuesDoNotRescan) {
  // Every record has FIXED "NO": one long run of equal key values.
  fill(200, 1);
  const std::int64_t small = walkCost(t, kFixed);
  // fill adds to what is already there: 200 + 600 = 800 records, four times the first walk.
  fill(600, 1);
  const std::int64_t large = walkCost(t, kFixed);
  // Four times the records: about four times the work, not sixteen.
  EXPECT_LT(large, small * 6) << small << " " << large;
}

TEST_P(CursorCost, TheOpenFilterReadsOnlyOpenRecordsInDateOrder) {
  // Multiples of 100 among 3000 records give 30 open records.
  fill(3000, 100);  // 1 % open
  engine::RowFilter open;
  open.equal(kFixedField, "NO");
  const std::int64_t all = walkCost(t, kSuper);
  const std::int64_t filtered = walkCost(t, kSuper, open);
  const std::int64_t withoutIndex = walkCost(t, kDoc, open);
  // The filtered kSuper walk must cost under a fifth of the full walk, and under a fifth of the
  // same filter over kDoc.
  EXPECT_LT(filtered * 5, all) << filtered << " " << all;
  EXPECT_LT(filtered * 5, withoutIndex) << filtered << " " << withoutIndex;
}

DESK_ON_BOTH_ENGINES(CursorCost);

}  // namespace
}  // namespace dw
