// F1 inside accept: the help window over the field, closed by any key.
#include "common/help_file.h"
#include "common/help_window.h"
#include "common/runtime/field_window.h"
#include "platform/keys.h"
#include "tests/runtime/runtime_fixture.h"

namespace dw::test {
namespace {

// Window at screen (2,2), 6 by 40, whose own help is WINDOW_T; field 2 carries the topic FIELD_T
// and field 3 has none, so F1 on field 3 falls back to the window's topic.
const Layout& helpLayout() {
  static const Layout layout = [] {
    Layout l;
    l.row = 2;
    l.col = 2;
    l.rows = 6;
    l.cols = 40;
    l.attr = 0x1F;
    l.help = "WINDOW_T";
    l.draws = {FillDraw{1, 1, 6, 40, ' ', 0x1F}, TextDraw{2, 2, "Name:", 0x1F}};
    l.fields = {anchorField(1, 1), entryField(2, 8, Picture::text(10), 0, "FIELD_T", 0x1F, 0x70),
                entryField(3, 8, Picture::text(10))};
    return l;
  }();
  return layout;
}

// Forty lines, more than the help window shows at once, for the scrolling test.
std::string longTopic() {
  std::string t = "[LONG] A long topic\n";
  for (int i = 1; i <= 40; ++i) t += "line " + std::to_string(i) + "\n";
  return t;
}

class HelpWindowTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    writeFile(dir.path() / "DESK.HLP",
              "[FIELD_T] About the name\nType the client's name.\n\n[WINDOW_T] About the window\nWindow help.\n" +
                  longTopic());
    setHelpFile("DESK.HLP");
  }
  // The screen text shown while the help window waited, as one string.
  std::string shownDuringHelp(std::size_t wait) const {
    std::string all;
    // atKeyWait holds one grid snapshot per key read, in order; at() throws if that wait never
    // happened.
    const Grid& g = backend.atKeyWait.at(wait);
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) all += static_cast<char>(g.at(r, c).ch);
      all += '\n';
    }
    return all;
  }
  ScratchDir dir;
};

TEST_F(HelpWindowTest, F1ShowsTheFieldsTopicAndPutsTheScreenBack) {
  FieldWindow w(helpLayout());
  w.select(2);
  // Waits: 0 for 'a', 1 for F1, 2 inside the help window where Esc closes it, 3 for 'b', 4 for
  // Enter.
  backend.pushKeys({'a', key::F1, key::Esc, 'b', key::Enter});
  // The grid before F1 is the one shown at the wait for F1 (index 1).
  EXPECT_EQ(w.accept(), 2);
  ASSERT_GE(backend.atKeyWait.size(), 4u);
  const std::string during = shownDuringHelp(2);
  EXPECT_NE(during.find("About the name"), std::string::npos);
  EXPECT_NE(during.find("Type the client's name."), std::string::npos);
  EXPECT_NE(during.find("Press any key to return"), std::string::npos);
  // After Esc closed the help the screen is as it was, cursor included.
  EXPECT_EQ(backend.atKeyWait[3], backend.atKeyWait[1]);
  // Field 2 sits at window (2,8), which is screen (3,9) with the origin at (2,2); 'a' and 'b' both
  // landed, so F1 between them typed nothing.
  EXPECT_EQ(textAt(3, 9, 10), "ab        ");
}

TEST_F(HelpWindowTest, WindowTopicWhenTheFieldHasNone) {
  FieldWindow w(helpLayout());
  w.select(3);
  // Wait 1 is the help window, where 'x' only closes it.
  backend.pushKeys({key::F1, 'x', key::Enter});
  w.accept();
  EXPECT_NE(shownDuringHelp(1).find("Window help."), std::string::npos);
  EXPECT_EQ(textAt(4, 9, 10), "          ");  // the key that closed help typed nothing
}

TEST_F(HelpWindowTest, NoTopicAtAllBeeps) {
  Layout l = helpLayout();
  // With the window topic cleared and none on field 3, F1 has no topic to show.
  l.help.clear();
  FieldWindow w(l);
  w.select(3);
  backend.pushKeys({key::F1, key::Enter});
  EXPECT_EQ(w.accept(), 3);
  EXPECT_EQ(backend.beeps(), 1);
  EXPECT_EQ(backend.atKeyWait.size(), 2u);  // no help window waited for a key
}

TEST_F(HelpWindowTest, MissingFileOrTopicIsToldInTheWindow) {
  // The two failures are told apart: an unreadable file names the file, a missing topic says there
  // is no help.
  setHelpFile("NOSUCH.HLP");
  backend.pushKey(key::Esc);
  showHelp("FIELD_T");
  EXPECT_NE(shownDuringHelp(0).find("NOSUCH.HLP cannot be read."), std::string::npos);

  setHelpFile("DESK.HLP");
  backend.pushKey(key::Esc);
  showHelp("NOT_THERE");
  EXPECT_NE(shownDuringHelp(1).find("no help for this screen"), std::string::npos);
}

TEST_F(HelpWindowTest, LongTopicScrolls) {
  Grid before = screen().grid();
  backend.pushKeys({key::PgDn, key::Down, key::End, key::Home, key::Enter});
  showHelp("LONG");
  EXPECT_NE(shownDuringHelp(0).find("line 15 "), std::string::npos);
  EXPECT_EQ(shownDuringHelp(0).find("line 16 "), std::string::npos);
  EXPECT_NE(shownDuringHelp(0).find("1-15/40"), std::string::npos);
  EXPECT_NE(shownDuringHelp(1).find("line 30 "), std::string::npos);
  EXPECT_EQ(shownDuringHelp(1).find("line 15 "), std::string::npos);
  EXPECT_NE(shownDuringHelp(2).find("line 17 "), std::string::npos);
  EXPECT_NE(shownDuringHelp(3).find("line 40 "), std::string::npos);
  EXPECT_NE(shownDuringHelp(4).find("line 1 "), std::string::npos);
  EXPECT_EQ(backend.pendingKeys(), 0u);
  // Closing the help restores exactly the screen from before it opened.
  EXPECT_EQ(screen().grid(), before);
}

}  // namespace
}  // namespace dw::test
