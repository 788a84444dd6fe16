// Two stations on one directory: the form's write finds out what another
// station did to the record while it was being edited. The other station is
// a second engine handle on TRACK.DAT; its work runs at a scripted place in
// the key queue, between two keys of the user.
#include "tests/forms/forms_fixture.h"

namespace dw::test {
namespace {

using Stations = FormsTest;

TEST_F(Stations, SecondToSaveSeesTheFirstStationsValuesThenSavesOnTopOfThem) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  bool otherWrote = false;
  const int firstSaves = backend.event([&] {
    ASSERT_TRUE(other.get(pos));
    other.rec.CLIENT_LN = "JONES";
    other.rec.PRIORITY = 5;
    otherWrote = other.put(other.rec);
  });
  push(backend, {key::Enter, '7', key::Enter, firstSaves, key::F10,  // this station's change, saved second
                 key::Enter, '8', key::Enter, key::F10});           // edited again on top of the stored one
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  ASSERT_TRUE(otherWrote);

  // The write found the other version: shown, with the warning and a beep,
  // the cursor on the first input.
  EXPECT_EQ(messageAt(3), "    Record will be Changed    ");
  EXPECT_EQ(messageAt(4), "  Changed By Another Station! ");
  EXPECT_EQ(formAt(4).text(kCustomer.row, kCustomer.col, 15), "JONES          ");
  EXPECT_EQ(formAt(4).text(kPriority.row, kPriority.col, 2), " 5");
  EXPECT_TRUE(cursorOn(4, kDate));
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(messageAt(5), "    Record will be Changed    ");

  // Saving again writes, keeping what the first station did.
  EXPECT_EQ(ACTION, 0);
  TrackRecord expected = sample();
  expected.CLIENT_LN = "JONES";
  expected.PRIORITY = 8;
  EXPECT_EQ(storedAt(pos), expected);
  EXPECT_EQ(storedCount(), 1);
}

TEST_F(Stations, ChangeSavedAfterTheOtherStationDeletedItIsAdded) {
  const RecPos pos = store(sample(), "see the log");
  const RecPos kept = store(sample());
  readIntoBuffer(pos);
  const int otherDeletes = backend.event([&] {
    ASSERT_TRUE(other.get(pos));
    ASSERT_TRUE(other.file.remove());
  });
  push(backend, {key::Enter, '7', key::Enter, otherDeletes, key::F10});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(backend.beeps(), 0);
  ASSERT_EQ(storedCount(), 2);
  const RecPos added = TRACK_FILE.position();
  EXPECT_NE(added, pos);
  EXPECT_NE(added, kept);
  TrackRecord expected = sample();
  expected.PRIORITY = 7;
  EXPECT_EQ(storedAt(added), expected);
  EXPECT_EQ(other.memoText(), "see the log");
  EXPECT_EQ(storedAt(kept), sample());
}

TEST_F(Stations, DeleteConfirmedAfterTheOtherStationDeletedItDeletesNothing) {
  const RecPos pos = store(sample());
  const RecPos kept = store(sample());
  readIntoBuffer(pos);
  const int otherDeletes = backend.event([&] {
    ASSERT_TRUE(other.get(pos));
    ASSERT_TRUE(other.file.remove());
  });
  push(backend, {otherDeletes, key::Enter});
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(storedCount(), 1);
  EXPECT_EQ(storedAt(kept), sample());
  EXPECT_FALSE(TRACK_FILE.held());
}

TEST_F(Stations, AChangeToTheMemoAloneIsDetected) {
  const RecPos pos = store(sample(), "first");
  readIntoBuffer(pos);
  const int otherEditsMemo = backend.event([&] {
    ASSERT_TRUE(other.get(pos));
    ASSERT_TRUE(other.put(other.rec, "second"));
  });
  push(backend, {key::Enter, '7', otherEditsMemo, key::F10, key::F10});
  runForm(2);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(messageAt(3), "  Changed By Another Station! ");
  EXPECT_EQ(formAt(3).text(kPriority.row, kPriority.col, 2), " 3");
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(storedAt(pos), sample());
  EXPECT_EQ(other.memoText(), "second");
  EXPECT_EQ(TRA_MEMO.trimmed(), "second");
}

TEST_F(Stations, DeleteOfARecordTheOtherStationChangedAsksAgain) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  const int otherChanges = backend.event([&] {
    ASSERT_TRUE(other.get(pos));
    other.rec.PRIORITY = 9;
    ASSERT_TRUE(other.put(other.rec));
  });
  // Enter deletes, finds the change, shows it with the cursor on the first
  // input; F10 completes the inputs and deletes the stored version.
  push(backend, {otherChanges, key::Enter, key::F10});
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(messageAt(1), "  Changed By Another Station! ");
  EXPECT_EQ(formAt(1).text(kPriority.row, kPriority.col, 2), " 9");
  EXPECT_TRUE(cursorOn(1, kDate));
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(storedCount(), 0);
}

TEST_F(Stations, EscAfterAChangeByTheOtherStationLeavesWithoutDeleting) {
  const RecPos pos = store(sample());
  readIntoBuffer(pos);
  const int otherChanges = backend.event([&] {
    ASSERT_TRUE(other.get(pos));
    other.rec.PRIORITY = 9;
    ASSERT_TRUE(other.put(other.rec));
  });
  push(backend, {otherChanges, key::Enter, key::Esc});
  runForm(3);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  EXPECT_EQ(ACTION, 3);
  EXPECT_EQ(storedAt(pos).PRIORITY, 9);
}

}  // namespace
}  // namespace dw::test
