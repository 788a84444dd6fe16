// The search looks through whole pages of lines at once; these are the
// places where that could differ from looking at one shown line at a time.
#include <string>
#include <vector>

#include "platform/keys.h"
#include "reports/viewer/view.h"
#include "tests/viewer/viewer_fixture.h"

namespace dw::test {
namespace {

// filler(3) gives "filler 0" to "filler 2", each ended by CR LF; none holds a search text of the
// cases that use it.
std::string filler(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "filler " + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(ViewerTest, SearchFindsWhatTheLineShowsAndNothingElse) {
  struct Case {
    const char* name;
    std::string report;
    std::vector<int> before;  // keys before the search
    std::string wanted;
    const char* rows;         // after the search
    const char* message;
  };
  const std::string tail = filler(60);  // keeps a find off the last page
  const Case cases[] = {
      {"a line overwritten after a carriage return", "top\r\nXBC\rA\r\n" + tail, {}, "ABC", "2-24", "*** Found ***"},
      {"what was overwritten is gone", "top\r\nXBC\rA\r\n" + tail, {}, "XBC", "1-23", "*** Not Found ***"},
      {"no find across the end of one line and the start of the next",
       "top\r\n" + std::string(253, 'x') + "AB\r\nCD\r\n" + tail, {}, "ABCD", "1-23", "*** Not Found ***"},
      {"a find that ends in column 255", "top\r\n" + std::string(251, 'x') + "FIND\r\n" + tail, {}, "FIND", "2-24",
       "*** Found ***"},
      {"nothing past column 255", "top\r\n" + std::string(252, 'x') + "FIND\r\n" + tail, {}, "FIND", "1-23",
       "*** Not Found ***"},
      {"the line numbers skip the blank lines left out",
       "top\r\n\r\n\r\n\r\n\r\n\r\nafter the blanks\r\n" + tail, {}, "AFTER", "4-26", "*** Found ***"},
      {"lines read again from the index after going to the end and back", numberedLines(10'000),
       {key::CtrlPgDn, key::CtrlPgUp}, "LINE 7777", "7777-7799", "*** Found ***"},
      {"a search that starts on a later page", numberedLines(500), {key::PgDn, key::PgDn}, "LINE 1", "100-122",
       "*** Found ***"},
  };
  for (const Case& c : cases) {
    writeFile("r.txt", c.report);
    std::vector<int> keys = c.before;
    keys.push_back(key::ctrl('S'));
    // Cast through unsigned char so bytes above 127 do not become negative key codes.
    for (char ch : c.wanted) keys.push_back(static_cast<unsigned char>(ch));
    keys.push_back(key::Enter);
    backend.atKeyWait.clear();
    for (int k : keys) backend.pushKey(k);
    backend.pushKey(key::Esc);
    VIEW_("r.txt");
    // ASSERT stops at the first case that leaves keys unread, since the last screen would then be
    // the wrong one.
    ASSERT_EQ(backend.pendingKeys(), 0u) << c.name;
    const Grid& after = backend.atKeyWait.back();
    EXPECT_EQ(rowsValue(after), c.rows) << c.name;
    EXPECT_EQ(messageText(after), c.message) << c.name;
    // The search text outlives VIEW_ and Ctrl-S offers it again, so it is cleared before the next
    // case types its own.
    resetViewerSearch();
  }
}

}  // namespace
}  // namespace dw::test
