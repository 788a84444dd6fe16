// The keys that call the form (Ins, Enter, Ctrl-Enter, Del, the copy and
// repeated-add keys), the empty list, look-up mode, a record deleted by
// another station, and an error ending the program.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "common/globals.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "records/record_buffers.h"
#include "tests/lists/list_fixture.h"
#include "tracker/lists/assignment_lists.h"

namespace dw::test {
namespace {

class ListForm : public ListTest {
 protected:
  // The form adds an open assignment with this date and DOC number.
  void formAdds(double date, double doc, const char* fixed = "NO") {
    formBody = [=] {
      TRA.DATE = date;
      TRA.DOC_NUMBER = doc;
      TRA.FIXED = fixed;
      ASSERT_TRUE(TRACK_FILE.add()) << errorText();
      ACTION = 0;
    };
  }
  std::int64_t records() { return TRACK_FILE.count(); }
};

// ---- The empty list ----

struct EmptyCase {
  const char* name;
  ListParams (*params)();
  bool fixedRecords;  // the file holds fixed assignments only
};

class EmptyList : public ListForm, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyList, OpensTheFormAtOnceAndClosesWhenNothingWasAdded) {
  if (GetParam().fixedRecords)
    for (int doc = 1; doc <= 3; ++doc) add(kDay0 + doc, doc, "YES");
  ACTION = 0;
  run(GetParam().params(), {});  // not one key is read
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 1);
  EXPECT_EQ(calls[0].position, 0);
  EXPECT_EQ(calls[0].record, TrackRecord());
  EXPECT_EQ(ACTION, 0);
  EXPECT_TRUE(backend.atKeyWait.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EmptyList,
    ::testing::Values(EmptyCase{"ByDateEmptyFile", openAssignmentsByDate, false},
                      EmptyCase{"ByDateOnlyFixed", openAssignmentsByDate, true},
                      EmptyCase{"ByDocEmptyFile", assignmentsByDoc, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListForm, AFirstRecordAddedIsShownWithTheBar) {
  formAdds(kDay0, 5);
  run(openAssignmentsByDate(), {key::CtrlEsc});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(docs(at(0)), seq({{5, 5}}));
  EXPECT_EQ(barRow(at(0)), 1);
}

TEST_F(ListForm, AFirstRecordThatIsNotOpenClosesTheOpenList) {
  formAdds(kDay0, 5, "");
  run(openAssignmentsByDate(), {});
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(records(), 1);  // written, just not listed
}

// ---- Row keys that call the form ----

TEST_F(ListForm, InsAddsAndShowsTheNewRecordWithThreeAbove) {
  addDays(40);
  formAdds(kDay0 + 19, 100);  // after DOC 20 (same date)
  ACTION = 0;
  run(openAssignmentsByDate(), {key::Down, key::Ins, key::CtrlEsc});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 1);
  EXPECT_EQ(calls[0].position, 0);
  EXPECT_EQ(calls[0].record, TrackRecord());
  EXPECT_EQ(docs(at(2)), seq({{18, 20}, {100, 100}, {21, 31}}));
  EXPECT_EQ(barRow(at(2)), 4);
  EXPECT_EQ(ACTION, 0);
}

class ChangeKey : public ListForm, public ::testing::WithParamInterface<int> {};

TEST_P(ChangeKey, ChangesTheHighlightedRecordAndShowsThePageAroundIt) {
  const std::vector<RecPos> pos = addDays(40);
  formBody = [] {
    TRA.PRIORITY = 9;
    ASSERT_TRUE(TRACK_FILE.put()) << errorText();
    ACTION = 0;
  };
  run(openAssignmentsByDate(), {key::PgDn, key::Down, key::Down, GetParam(), key::CtrlEsc});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 2);
  EXPECT_EQ(calls[0].record.DOC_NUMBER, 18);
  EXPECT_EQ(calls[0].position, pos[17]);
  // Rebuilt around the changed record: three above it, the bar on it.
  EXPECT_EQ(docs(at(4)), seq({{15, 29}}));
  EXPECT_EQ(barRow(at(4)), 4);
  EXPECT_EQ(text(at(4), 10, 26, 2), " 9");
}

INSTANTIATE_TEST_SUITE_P(EnterAndCtrlEnter, ChangeKey, ::testing::Values(key::Enter, key::CtrlEnter),
                         [](const auto& info) { return std::to_string(info.param); });

TEST_F(ListForm, AChangedRecordThatIsNoLongerOpenLeavesTheBarOnItsRow) {
  addDays(40);
  formBody = [] {
    TRA.FIXED = "YES";
    ASSERT_TRUE(TRACK_FILE.put());
    ACTION = 0;
  };
  run(openAssignmentsByDate(), {key::End, key::Up, key::Enter, key::CtrlEsc});
  EXPECT_EQ(barRow(at(2)), 14);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].record.DOC_NUMBER, 14);
  EXPECT_EQ(docs(at(3)), seq({{11, 13}, {15, 26}}));
  EXPECT_EQ(barRow(at(3)), 14);
}

TEST_F(ListForm, DelRebuildsFromTheFirstRowKeepingTheBarRow) {
  addDays(40);
  formBody = [] {
    ASSERT_TRUE(TRACK_FILE.remove());
    ACTION = 0;
  };
  run(openAssignmentsByDate(), {key::PgDn, key::Down, key::Down, key::Down, key::Down, key::Del, key::CtrlEsc});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 3);
  EXPECT_EQ(calls[0].record.DOC_NUMBER, 20);
  EXPECT_EQ(docs(at(6)), seq({{16, 19}, {21, 31}}));
  EXPECT_EQ(barRow(at(6)), 5);
  EXPECT_EQ(records(), 39);
}

TEST_F(ListForm, AFormThatWritesNothingLeavesThePageAsItWas) {
  addDays(40);
  formBody = [] { MESSAGE_TEXT = "Not written"; };
  ACTION = 0;
  run(openAssignmentsByDate(), {key::PgDn, key::Down, key::Enter, key::Del, key::Ins, key::CtrlEsc});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].action, 2);
  EXPECT_EQ(calls[1].action, 3);
  EXPECT_EQ(calls[2].action, 1);
  for (int wait = 2; wait <= 5; ++wait) {
    EXPECT_EQ(docs(at(wait)), seq({{16, 30}})) << wait;
    EXPECT_EQ(barRow(at(wait)), 2) << wait;
  }
  EXPECT_EQ(records(), 40);
  EXPECT_EQ(ACTION, 0);  // as on entry, whatever the form left
  EXPECT_EQ(MESSAGE_TEXT.view(), "          Not written         ");  // centred, and it stays so
}

TEST_F(ListForm, TheCopyKeyStartsANewRecordFromTheHighlightedOne) {
  addDays(3);
  ASSERT_TRUE(TRACK_FILE.getByPosition(2));
  TRA.CLIENT_LN = "JONES";
  TRA_MEMO = "Called twice.";
  ASSERT_TRUE(TRACK_FILE.put());
  TRACK_FILE.clearBuffer();
  TRACK_FILE.resetPosition();
  formBody = [] {
    TRA.PRIORITY = 4;
    ASSERT_TRUE(TRACK_FILE.add());
    ACTION = 0;
  };
  run(openAssignmentsByDate(), {key::Down, key::CtrlC, key::CtrlEsc});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 1);
  EXPECT_EQ(calls[0].position, 0);
  EXPECT_EQ(calls[0].record.DOC_NUMBER, 2);
  EXPECT_EQ(calls[0].record.CLIENT_LN, "JONES");
  EXPECT_EQ(calls[0].memo, "Called twice.");
  EXPECT_EQ(records(), 4);
  // The copy follows its original in the key (same date and DOC number).
  EXPECT_EQ(docs(at(2)), seq({{1, 2}, {2, 3}}));
  EXPECT_EQ(barRow(at(2)), 3);
  EXPECT_EQ(text(at(2), 9, 26, 2), " 4");
}

TEST_F(ListForm, TheRepeatedAddKeyAddsUntilTheFormWritesNothing) {
  addDays(10);
  int added = 0;
  formBody = [&] {
    if (added == 2) return;
    TRA.DATE = kDay0 + 2 + added;
    TRA.DOC_NUMBER = 50 + added;
    TRA.FIXED = "NO";
    ASSERT_TRUE(TRACK_FILE.add());
    ++added;
    ACTION = 0;
  };
  run(openAssignmentsByDate(), {key::CtrlM, key::CtrlEsc});
  ASSERT_EQ(calls.size(), 3u);
  for (const FormCall& c : calls) {
    EXPECT_EQ(c.action, 1);
    EXPECT_EQ(c.position, 0);
    EXPECT_EQ(c.record, TrackRecord());
  }
  // Around the last one added (DOC 51, after DOC 4): too near the end for a
  // page below it, so the last page, the bar on it.
  EXPECT_EQ(docs(at(1)), seq({{1, 3}, {50, 50}, {4, 4}, {51, 51}, {5, 10}}));
  EXPECT_EQ(barRow(at(1)), 6);
}

// ---- Look-up mode ----

TEST_F(ListForm, LookUpOpensOnTheBufferedRecordAndEnterPicksARow) {
  const std::vector<RecPos> pos = addDays(40);
  ASSERT_TRUE(TRACK_FILE.getByPosition(pos[19]));
  ACTION = 4;
  run(openAssignmentsByDate(), {key::Down, key::Enter});
  EXPECT_EQ(docs(at(0)), seq({{17, 31}}));
  EXPECT_EQ(barRow(at(0)), 4);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ACTION, 0);
  EXPECT_EQ(TRA.DOC_NUMBER, 21);
  EXPECT_EQ(TRACK_FILE.position(), pos[20]);
}

TEST_F(ListForm, LookUpWithAKeyValueOnlyOpensOnTheFirstRecordAtOrAfterIt) {
  addDays(40);
  TRACK_FILE.clearBuffer();
  TRACK_FILE.resetPosition();
  TRA.DATE = kDay0 + 24;  // DOC 25's date; DOC 0 comes before it
  ACTION = 4;
  run(openAssignmentsByDate(), {key::Esc});
  EXPECT_EQ(docs(at(0)), seq({{22, 36}}));
  EXPECT_EQ(barRow(at(0)), 4);
  EXPECT_EQ(ACTION, 4);  // nothing picked
}

TEST_F(ListForm, LookUpLeftWithoutPickingKeepsActionFour) {
  addDays(5);
  for (int leave : {key::Esc, key::CtrlEsc}) {
    ACTION = 4;
    run(openAssignmentsByDate(), {key::Down, leave});
    EXPECT_EQ(ACTION, 4) << leave;
  }
  // Ctrl-Enter on a row changes the record even in look-up mode.
  ACTION = 4;
  run(openAssignmentsByDate(), {key::CtrlEnter, key::CtrlEsc});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].action, 2);
  EXPECT_EQ(ACTION, 4);
}

// ---- A record another station deleted ----

class DeletedElsewhere : public ListForm, public ::testing::WithParamInterface<int> {};

TEST_P(DeletedElsewhere, TheKeyShowsTheFirstPageAndDoesNothingElse) {
  const std::vector<RecPos> pos = addDays(40);
  OtherStation other;
  backend.onWait = [&](std::size_t wait) {
    if (wait == 3) {
      ASSERT_TRUE(other.remove(pos[17]));  // DOC 18, under the bar
    }
  };
  formAdds(kDay0, 99);
  run(openAssignmentsByDate(), {key::PgDn, key::Down, key::Down, GetParam(), key::CtrlEsc});
  EXPECT_EQ(barRow(at(3)), 3);
  EXPECT_EQ(docs(at(3)), seq({{16, 30}}));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(docs(at(4)), seq({{1, 15}}));
  EXPECT_EQ(barRow(at(4)), 1);
  EXPECT_EQ(records(), 39);
}

INSTANTIATE_TEST_SUITE_P(Keys, DeletedElsewhere, ::testing::Values(key::Enter, key::CtrlEnter, key::Del, key::CtrlC),
                         [](const auto& info) { return std::to_string(info.param); });

// ---- Errors ----

// A failing file operation goes to the error check, which ends the program.
TEST_F(ListForm, AFileErrorEndsTheProgramThroughTheErrorCheck) {
  addDays(3);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TRACK_FILE.close();
    backend.push({key::Enter});  // the error box waits for a key
    try {
      runList(openAssignmentsByDate());
    } catch (...) {
    }
    ::_exit(97);  // the list carried on: wrong
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the child did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string log = readBytes(dir.file("ERROR.LOG"));
  // Lists pass no location tag: the last field is empty.
  EXPECT_NE(log.find(",\"\"\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("FILE NOT OPEN"), std::string::npos) << log;
}

}  // namespace
}  // namespace dw::test
