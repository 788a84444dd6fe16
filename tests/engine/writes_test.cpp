// Adding, writing back and deleting records, with the memo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/image_bytes.h"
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

class Writes : public test::OpenTrackTest {};

// Positions grow with each add and a removed one is not handed out again: after first, second and
// the removal of second, the third add still lands above second.
TEST_P(Writes, AddMakesTheNewRecordCurrentWithPositionsNeverReused) {
  ASSERT_TRUE(t.add(assignment(1, 1)));
  const RecPos first = t.file.position();
  ASSERT_TRUE(t.add(assignment(2, 2)));
  const RecPos second = t.file.position();
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  // Removing clears the current record, which shows as position 0.
  ASSERT_TRUE(t.file.remove());
  EXPECT_EQ(t.file.position(), 0);
  ASSERT_TRUE(t.add(assignment(3, 3)));
  EXPECT_GT(t.file.position(), second);
}

TEST_P(Writes, RecordAndMemoComeBackByteForByte) {
  TrackRecord r = assignment(69035, 1234, "YES", 95);
  r.LAN = 12;
  r.PRIORITY = 0.5;
  r.TR_CODE = 12;
  r.DATE_FIX = 69036;
  // The length 8 is given so the embedded NUL and the bytes after it are kept.
  r.REASSIGN = std::string("\x9A\x81ller\0x", 8);
  r.COMMENT4 = "ends with blanks   ";
  // The length 27 keeps the embedded NUL; the ten blanks are followed by "x", so trimming trailing
  // blanks leaves the memo whole and the comparison is exact.
  const std::string memo = std::string("Line one\r\nLine two \x80\xFF\0 end", 27) + std::string(10, ' ') + "x";
  ASSERT_TRUE(t.add(r, memo));
  const RecPos pos = t.file.position();
  // Clearing the position first shows the read finds the record by its position, not because it is
  // still current.
  t.file.resetPosition();
  EXPECT_EQ(t.file.position(), 0);
  ASSERT_TRUE(t.get(pos)) << errorText();
  EXPECT_EQ(t.rec.image(), r.image());
  EXPECT_EQ(t.memoText(), memo);
  EXPECT_EQ(t.memo.size(), kTrackMemoSize);
}

TEST_P(Writes, PutWritesBackTheCurrentRecordAndItsMemo) {
  ASSERT_TRUE(t.add(assignment(10, 1), "first"));
  const RecPos pos = t.file.position();
  TrackRecord changed = assignment(11, 1, "YES");
  ASSERT_TRUE(t.put(changed, "second"));
  ASSERT_TRUE(t.get(pos));
  EXPECT_EQ(t.rec, changed);
  EXPECT_EQ(t.memoText(), "second");
  // The keys follow at once.
  t.file.setStart(0);
  ASSERT_TRUE(t.next());
  EXPECT_EQ(t.rec.DATE, 11);
}

TEST_P(Writes, WithoutACurrentRecordPutAndDeleteGive33) {
  EXPECT_FALSE(t.put(assignment(1, 1)));
  EXPECT_EQ(errorCode(), 33);
  EXPECT_FALSE(t.file.remove());
  EXPECT_EQ(errorCode(), 33);
}

TEST_P(Writes, ARecordDeletedElsewhereGives35ToReadPutAndDelete) {
  ASSERT_TRUE(t.add(assignment(1, 1)));
  const RecPos pos = t.file.position();
  // A second station on the same file deletes the record the first one read last.
  TrackIo other(t.file.path());
  ASSERT_TRUE(other.file.open());
  ASSERT_TRUE(other.get(pos));
  ASSERT_TRUE(other.file.remove());

  // The record this station read last is gone: writing it back or deleting it finds nothing.
  EXPECT_FALSE(t.put(assignment(2, 2)));
  EXPECT_EQ(errorCode(), 35);
  EXPECT_FALSE(t.file.remove());
  EXPECT_EQ(errorCode(), 35);
  EXPECT_FALSE(t.get(pos));
  EXPECT_EQ(errorCode(), 35);
  EXPECT_EQ(errorText(), "RECORD NOT FOUND");
  EXPECT_EQ(t.file.position(), 0);  // a failed read leaves no current record
  // No record has position 0, so reading it also gives 35.
  EXPECT_FALSE(t.get(0));
  EXPECT_EQ(errorCode(), 35);
}

TEST_P(Writes, NotANumberIsRefusedAndNegativeZeroIsStoredAsZero) {
  TrackRecord r = assignment(1, 1);
  // A NaN is refused with 13 and nothing is stored.
  r.TOTAL_TIME = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(t.add(r));
  EXPECT_EQ(errorCode(), 13);
  EXPECT_EQ(t.file.count(), 0);

  r.TOTAL_TIME = -0.0;
  auto img = r.image();
  std::string memo(kTrackMemoSize, ' ');
  // The test calls file.add with its own image, since the read back must equal that image as add
  // left it, not one newly built from -0.0.
  ASSERT_TRUE(t.file.add(img, {reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()}));
  EXPECT_FALSE(std::signbit(engine::getReal(img.data() + 71)));  // the caller's image says what was stored
  ASSERT_TRUE(t.get(t.file.position()));
  EXPECT_EQ(t.rec.image(), img);
}

TEST_P(Writes, ImagesOfTheWrongSizeGive47) {
  std::vector<std::uint8_t> small(10);
  // Ten bytes cannot be a TRACK image, so the add fails with 47.
  EXPECT_FALSE(t.file.add(small, {}));
  EXPECT_EQ(errorCode(), 47);
}

// Emptying a file at once: inside a batch nothing is gone until it is
// committed, and the positions the records had are not given out again.
TEST_P(Writes, RemovingEveryRecordEmptiesTheFileOnlyWhenTheBatchCommits) {
  ASSERT_TRUE(t.file.beginBatch());
  // Forty records, only those with odd i carrying a memo.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(t.add(assignment(70000 + i, i), i % 2 ? "memo" : ""));
  const RecPos last = t.file.position();
  ASSERT_TRUE(t.file.commitBatch());

  ASSERT_TRUE(t.file.beginBatch());
  ASSERT_TRUE(t.file.removeAll()) << errorText();
  EXPECT_EQ(t.file.count(), 0);
  // Closing with the batch still open discards it, so the file opens again with all 40 records.
  t.file.close();  // the batch is not committed
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), 40);

  ASSERT_TRUE(t.file.beginBatch());
  ASSERT_TRUE(t.file.removeAll());
  ASSERT_TRUE(t.file.commitBatch());
  EXPECT_EQ(t.file.count(), 0);
  EXPECT_EQ(t.file.position(), 0);
  t.file.setStart(test::kSuper);
  // After emptying, reading from the start of kSuper finds nothing and gives 33.
  EXPECT_FALSE(t.next());
  EXPECT_EQ(errorCode(), 33);
  ASSERT_TRUE(t.add(assignment(1, 1)));
  // Even after removeAll, the new position lands above the last one the 40 records had.
  EXPECT_GT(t.file.position(), last);
  EXPECT_EQ(t.file.count(), 1);

  // Without a batch it is one write of its own.
  ASSERT_TRUE(t.file.removeAll());
  t.file.close();
  ASSERT_TRUE(t.file.open());
  EXPECT_EQ(t.file.count(), 0);
  t.file.close();
  // removeAll on a closed file fails with 37.
  EXPECT_FALSE(t.file.removeAll());
  EXPECT_EQ(errorCode(), 37);
}

DESK_ON_BOTH_ENGINES(Writes);

}  // namespace
}  // namespace dw
