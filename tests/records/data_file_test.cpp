// The data files as the procedures use them: through the record buffers.
#include "records/data_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/error.h"
#include "records/record_buffers.h"
#include "tests/engine/scratch_dir.h"
#include "tests/support/program_state.h"

namespace dw {
namespace {

// Fixture for the data-file tests. The scratch directory member is built with the fixture, before
// SetUp runs, so the files SetUp creates land inside it. TearDown closes the files and blanks the
// buffers again, so no record or memo carries into the next test.
class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRecordBuffers();
    test::createAndOpenDataFiles();
  }
  void TearDown() override {
    closeDataFiles();
    resetRecordBuffers();
  }
  // Clears the track buffer first, so fields set for the previous assignment do not leak into this
  // one. A failing ASSERT here ends only this helper, not the calling test.
  void addAssignment(double date, double doc, const char* fixed) {
    TRACK_FILE.clearBuffer();
    TRA.DATE = date;
    TRA.DOC_NUMBER = doc;
    TRA.FIXED = fixed;
    ASSERT_TRUE(TRACK_FILE.add()) << errorText();
  }

  test::ScratchDir dir{true};
};

TEST_F(DataFiles, TheFilesAreNamedAfterTheirLabelsInTheCurrentDirectory) {
  EXPECT_TRUE(test::fileExists(dir.file("TRACK.DAT")));
  EXPECT_TRUE(test::fileExists(dir.file("CLIENTS.DAT")));
  EXPECT_TRUE(test::fileExists(dir.file("TRCODE.DAT")));
  EXPECT_EQ(TRACK_FILE.label(), "TRACK");
  EXPECT_EQ(CLIENTS_FILE.fileName(), "CLIENTS.DAT");
}

// position() after add identifies the stored record. clearBuffer blanks the memo as well as the
// record, so the reread by position must restore both.
TEST_F(DataFiles, ARecordAndItsMemoGoThroughTheBuffers) {
  TRA.DATE = 69035;
  TRA.DOC_NUMBER = 17;
  TRA.CLIENT_LN = "JONES";
  TRA.FIXED = "NO";
  TRA_MEMO = "Replaced the toner.\r\nStill streaks.";
  // Copies are taken before add, so the comparisons after the reread do not depend on what add
  // leaves in the buffer.
  const TrackRecord written = TRA;
  const TrackMemo memo = TRA_MEMO;
  ASSERT_TRUE(TRACK_FILE.add());
  const auto pos = TRACK_FILE.position();

  TRACK_FILE.clearBuffer();
  EXPECT_TRUE(TRA_MEMO.isBlank());
  ASSERT_TRUE(TRACK_FILE.getByPosition(pos));
  EXPECT_EQ(TRA, written);
  EXPECT_EQ(TRA_MEMO, memo);

  // Negative zero goes out through put. The check afterwards shows the sign is gone from the
  // buffer.
  TRA.TOTAL_TIME = -0.0;
  ASSERT_TRUE(TRACK_FILE.put());
  EXPECT_FALSE(std::signbit(TRA.TOTAL_TIME));  // the buffer holds what was stored
}

// A list's steps read records alone: the memo buffer is blank after them,
// never the memo of a record read before, in both directions and through a
// read-ahead batch; a read with the memo brings it back.
TEST_F(DataFiles, StepsThatReadTheRecordAloneLeaveNoMemoInTheBuffer) {
  // Three records dated 69035, 69036 and 69037, carrying the memos "memo 0" to "memo 2".
  for (int i = 0; i < 3; ++i) {
    TRACK_FILE.clearBuffer();
    TRA.DATE = 69035 + i;
    TRA_MEMO = "memo " + std::to_string(i);
    ASSERT_TRUE(TRACK_FILE.add());
  }
  // The same walk runs once reading singly and once with read-ahead in batches of 2, so the first
  // two records arrive in one batch.
  for (bool ahead : {false, true}) {
    TRACK_FILE.setReadAhead(ahead, 2);
    TRACK_FILE.clearBuffer(ClearTo::Low);
    // A non-blank memo is planted so the check below proves that a RecordOnly step blanks it
    // rather than leaving it in place.
    TRA_MEMO = "left over";
    ASSERT_TRUE(TRACK_FILE.setStart(TRA_SUPER_KEY));
    ASSERT_TRUE(TRACK_FILE.next({}, DataFile::Reads::RecordOnly));
    EXPECT_EQ(TRA.DATE, 69035);
    EXPECT_TRUE(TRA_MEMO.isBlank()) << TRA_MEMO.trimmedView();
    // A default next reads the memo too.
    ASSERT_TRUE(TRACK_FILE.next());
    EXPECT_EQ(TRA_MEMO.trimmedView(), "memo 1");
    ASSERT_TRUE(TRACK_FILE.previous({}, DataFile::Reads::RecordOnly));
    EXPECT_EQ(TRA.DATE, 69035 + 1);
    EXPECT_TRUE(TRA_MEMO.isBlank());
    // Rereading at the current position with the default read brings that record's memo back.
    ASSERT_TRUE(TRACK_FILE.getByPosition(TRACK_FILE.position()));
    EXPECT_EQ(TRA_MEMO.trimmedView(), "memo 1");
  }
  // TRACK_FILE is the same object across tests, so read-ahead is switched off here.
  TRACK_FILE.setReadAhead(false);
}

// The filter keeps FIXED "NO" and the walk follows the super key (date, then doc). The matches are
// (70003,1), (70002,3) and (70001,5), which sort to 5, 3, 1. The YES record and the blank one are
// skipped.
TEST_F(DataFiles, APageOfOpenAssignmentsInDateOrder) {
  addAssignment(70003, 1, "NO");
  addAssignment(70001, 2, "YES");
  addAssignment(70002, 3, "NO");
  addAssignment(0, 4, "");
  addAssignment(70001, 5, "NO");
  const RowFilter open = RowFilter().equal(TraField::FIXED, "NO");
  TRACK_FILE.clearBuffer(ClearTo::Low);
  ASSERT_TRUE(TRACK_FILE.setBefore(TRA_SUPER_KEY));
  std::vector<double> docs;
  while (TRACK_FILE.next(open)) docs.push_back(TRA.DOC_NUMBER);
  // The loop ends when next fails, and that failure leaves error code 33.
  EXPECT_EQ(errorCode(), 33);
  EXPECT_EQ(docs, (std::vector<double>{5, 3, 1}));

  // High clearing plus setAfter positions past the last key. An unfiltered previous then reads
  // (70003,1), the highest date-then-doc pair.
  TRACK_FILE.clearBuffer(ClearTo::High);
  ASSERT_TRUE(TRACK_FILE.setAfter(TRA_SUPER_KEY));
  ASSERT_TRUE(TRACK_FILE.previous());
  EXPECT_EQ(TRA.DOC_NUMBER, 1);
}

TEST_F(DataFiles, AReportWalkFromADateCountsTheRecordsBeforeItAndReadsAheadWithMemos) {
  for (double date : {70001, 70005, 70003, 70003, 70009, 70002}) {
    TRACK_FILE.clearBuffer();
    TRA.DATE = date;
    TRA.DOC_NUMBER = date - 70000;
    TRA_MEMO = "notes for " + std::to_string(static_cast<int>(date));
    ASSERT_TRUE(TRACK_FILE.add()) << errorText();
  }
  TRACK_FILE.clearBuffer(ClearTo::Low);
  TRA.DATE = 70003;
  // Low clearing sets DOC_NUMBER to its lowest value as well. The key (70003, lowest) therefore
  // sorts after only 70001 and 70002, which gives 2.
  EXPECT_EQ(TRACK_FILE.countBefore(TRA_SUPER_KEY), 2);
  EXPECT_EQ(TRACK_FILE.countBefore(CLI_NAMES2), -1);
  EXPECT_EQ(errorCode(), 56);

  TRACK_FILE.setReadAhead(true);
  // Positions just ahead of the first 70003. The eof check stops the loop before a next past the
  // end.
  ASSERT_TRUE(TRACK_FILE.setBefore(TRA_SUPER_KEY));
  std::vector<std::string> read;
  while (!TRACK_FILE.eof() && TRACK_FILE.next())
    read.push_back(std::to_string(static_cast<int>(TRA.DATE)) + " " + std::string(TRA_MEMO.trimmedView()));
  EXPECT_EQ(read, (std::vector<std::string>{"70003 notes for 70003", "70003 notes for 70003", "70005 notes for 70005",
                                             "70009 notes for 70009"}));
  TRACK_FILE.setReadAhead(false);
}

TEST_F(DataFiles, ReadByKeyValueInTheBuffer) {
  for (const char* name : {"BROWN", "ADAMS", "CLARK"}) {
    CLIENTS_FILE.clearBuffer();
    CLI.CLIENT_LN = name;
    CLI.LOCATION = "Room 4";
    ASSERT_TRUE(CLIENTS_FILE.add());
  }
  CLIENTS_FILE.clearBuffer();
  CLI.CLIENT_LN = "CLARK";
  ASSERT_TRUE(CLIENTS_FILE.getByKey(CLI_NAMES2));
  EXPECT_EQ(CLI.LOCATION, "Room 4");
  CLI.CLIENT_LN = "BLACK";
  // BLACK is absent, so getByKey fails with 35. setBefore on the same value lands between ADAMS
  // and BROWN.
  EXPECT_FALSE(CLIENTS_FILE.getByKey(CLI_NAMES2));
  EXPECT_EQ(errorCode(), 35);
  // Positioned there instead, the next name follows.
  ASSERT_TRUE(CLIENTS_FILE.setBefore(CLI_NAMES2));
  ASSERT_TRUE(CLIENTS_FILE.next());
  EXPECT_EQ(CLI.CLIENT_LN, "BROWN");
}

// A key or a filter field that belongs to another file fails with 56. setKeyCache likewise refuses
// another file's key.
TEST_F(DataFiles, KeysAndFiltersOfAnotherFileGive56) {
  EXPECT_FALSE(TRACK_FILE.setStart(CLI_NAMES2));
  EXPECT_EQ(errorCode(), 56);
  TRACK_FILE.setStart(TRA_DOC_KEY);
  EXPECT_FALSE(TRACK_FILE.next(RowFilter().equal(CliField::CLIENT_LN, "X")));
  EXPECT_EQ(errorCode(), 56);
  EXPECT_TRUE(TRCODE_FILE.setKeyCache(TRC_TRCODE_KEY, 25));
  EXPECT_FALSE(TRCODE_FILE.setKeyCache(TRA_DOC_KEY, 25));
}

}  // namespace
}  // namespace dw
