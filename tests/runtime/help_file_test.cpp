/*
 * Checks parseHelpText and findHelpTopic against a small inline text and against the shipped
 * DESK.HLP read from DESK_SOURCE_DIR. The inline case pins the format rules: a bracketed name
 * opens a topic and the text after the bracket is its title. Lines starting with ';' are dropped,
 * and blank lines at the end of a topic are trimmed while inner ones stay. The DESK.HLP tests
 * check that each screen's help name finds a titled topic of at least three lines no wider than
 * kHelpTextWidth. They also check that the key-alias topics mention F10, F2, Keypad * and the
 * terminals set-up path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/help_file.h"

namespace dw {
namespace {

TEST(HelpFile, TopicsRunToTheNextTopic) {
  // Mixes CRLF and LF endings, and the expected lines carry no '\r', so both must end a line. The
  // two blank lines before [two] are expected to be dropped, while the one between line a and line
  // b is kept.
  const std::string text =
      "; comment before any topic\r\n"
      "[ONE] First topic\r\n"
      "line a\r\n"
      "; a comment inside is skipped\r\n"
      "\r\n"
      "line b\r\n"
      "\r\n"
      "\r\n"
      "[two]\n"
      "only line\n";
  auto topics = parseHelpText(text);
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].name, "ONE");
  EXPECT_EQ(topics[0].title, "First topic");
  EXPECT_EQ(topics[0].lines, (std::vector<std::string>{"line a", "", "line b"}));
  EXPECT_EQ(topics[1].title, "");
  EXPECT_EQ(topics[1].lines, (std::vector<std::string>{"only line"}));

  // Lookup ignores case: "TWO" finds the topic written as [two], and the returned name keeps the
  // file's own spelling.
  ASSERT_TRUE(findHelpTopic(text, "TWO"));
  EXPECT_EQ(findHelpTopic(text, "TWO")->name, "two");
  // A name with no topic yields a result that tests false.
  EXPECT_FALSE(findHelpTopic(text, "THREE"));
  EXPECT_TRUE(parseHelpText("").empty());
  // A bracket with an empty name opens no topic, and the lines under it are not kept anywhere.
  EXPECT_TRUE(parseHelpText("[]\nno name\n").empty());
}

std::string readDeskHlp() {
  // Binary mode hands the parser the file's CRLF bytes as stored; a missing file gives an empty
  // string, which the first DESK.HLP test asserts against.
  std::ifstream in(std::string(DESK_SOURCE_DIR) + "/help/DESK.HLP", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every help name the screens use has a real topic that fits the help window.
TEST(HelpFile, DeskHlpHasEveryScreensTopic) {
  const std::string text = readDeskHlp();
  ASSERT_FALSE(text.empty());
  for (const char* name : {"MN_MENU", "SUB_MENU", "SDATE", "SDOC", "TRCODE", "CLIENTT", "PROB_UPD", "BEGIN",
                           "PAIN", "PNMS_DOC", "CLIENT", "TR_CODE", "PROB", "REASSIGN", "FIXED", "DT_FIX",
                           "MINUTE", "SOLUTION", "TRCODUPD", "CLINOTE", "REPORTS", "SEARCH", "SMATCH",
                           "HISTORY", "HISTVER"}) {
    auto topic = findHelpTopic(text, name);
    ASSERT_TRUE(topic) << name;
    EXPECT_FALSE(topic->title.empty()) << name;
    EXPECT_GE(topic->lines.size(), 3u) << name;
  }
  // Width is checked for every topic in the file, not only the screen topics listed above.
  for (const HelpTopic& t : parseHelpText(text))
    for (const std::string& line : t.lines) EXPECT_LE(line.size(), std::size_t{kHelpTextWidth}) << t.name << ": " << line;
}

TEST(HelpFile, ListsAndFormsExplainTheKeyAliases) {
  const std::string text = readDeskHlp();
  for (const char* name : {"SDATE", "PROB_UPD", "MN_MENU"}) {
    const auto topic = findHelpTopic(text, name);
    ASSERT_TRUE(topic) << name;
    std::string all;
    // Joined with newlines, so each key name must appear whole within one line.
    for (const std::string& l : topic->lines) all += l + "\n";
    EXPECT_NE(all.find("F10"), std::string::npos) << name;
    EXPECT_NE(all.find("F2"), std::string::npos) << name;
    EXPECT_NE(all.find("Keypad *"), std::string::npos) << name;
  }
  // Every topic that names the command keys says what to use where the
  // terminal cannot send them, and where its set-up is.
  for (const char* name : {"MN_MENU", "SDATE", "SDOC", "TRCODE", "CLIENTT", "PROB_UPD", "TRCODUPD", "CLINOTE",
                           "REPORTS"}) {
    const auto topic = findHelpTopic(text, name);
    ASSERT_TRUE(topic) << name;
    std::string all;
    // Joined with spaces, so a phrase wrapped across two lines still matches.
    for (const std::string& l : topic->lines) all += l + " ";
    EXPECT_NE(all.find("use F10, F2 and Alt-M"), std::string::npos) << name;
    EXPECT_NE(all.find("share/deskwatch/terminals"), std::string::npos) << name;
  }
  const auto list = findHelpTopic(text, "SDATE");
  ASSERT_TRUE(list);
  std::string sdate;
  for (const std::string& l : list->lines) sdate += l;
  EXPECT_NE(sdate.find("Alt-M"), std::string::npos);
}

}  // namespace
}  // namespace dw
