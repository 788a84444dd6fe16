// F3 on the assignment form: the client and trouble-code lists open as
// look-ups, a picked entry lands in the assignment, Esc leaves it as typed.
#include <string>
#include <vector>

#include "tests/catalogues/catalogue_fixture.h"

namespace dw::test {
namespace {

class LookUp : public CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    for (const char* name : {"ADAMS", "SMALL", "SMITH", "TAYLOR"}) addClient(name, "555-0000");
    addCode("05", "DISK FULL");
    addCode("12", "PRINTER JAMS");
    addCode("3", "NETWORK DOWN");
  }

  // Keys that fill the assignment form's inputs up to the customer.
  static std::vector<int> upToCustomer() {
    std::vector<int> k = typed("070394");
    for (int key : {key::Enter, int{'5'}, key::Enter, key::Enter, key::Enter}) k.push_back(key);
    return k;
  }
  static void add(std::vector<int>& to, const std::vector<int>& keys) { to.insert(to.end(), keys.begin(), keys.end()); }

  // The text under the bar of an open list, its window found by its
  // locator label; the bar is in the list window's colours.
  static std::string barText(const Grid& g, const std::string& label, int labelCol, int rowsFrom, int width,
                             std::uint8_t bar) {
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c + static_cast<int>(label.size()) - 1 <= kCols; ++c) {
        std::string t;
        for (std::size_t i = 0; i < label.size(); ++i) t += static_cast<char>(g.at(r, c + static_cast<int>(i)).ch);
        if (t != label) continue;
        const int top = r - rowsFrom, left = c - labelCol + 2;
        for (int row = top + 6; row <= kRows; ++row)
          if (g.at(row, left).attr == bar) {
            std::string s;
            for (int i = 0; i < width; ++i) s += static_cast<char>(g.at(row, left + i).ch);
            return s;
          }
      }
    return "(no list)";
  }

  TrackRecord stored() {
    EXPECT_EQ(storedCount(), 1);
    return storedAt(TRACK_FILE.position());
  }
};

TEST_F(LookUp, PicksLandInTheAssignment) {
  std::vector<int> k = upToCustomer();
  // Customer: "SM" is nobody; the list opens at SMALL, Down and Enter pick SMITH.
  add(k, typed("SM"));
  const std::size_t clientList = k.size() + 1;
  add(k, {key::F3, key::Down, key::Enter});
  // TR code: the list's locator goes to "12", Enter picks it.
  const std::size_t codeList = k.size() + 3;
  add(k, {key::F3, '1', '2', key::Enter});
  // First problem line: pick the description of code "3".
  add(k, {key::F3, '3', key::Enter, key::F10});
  runWith(UPD_TRACK, 1, k);
  EXPECT_EQ(ACTION, 0);

  EXPECT_EQ(barText(input.waits.at(clientList).grid, "Locate :", 4, 3, 16, 0x6E), " SMALL          ");
  EXPECT_EQ(barText(input.waits.at(codeList).grid, "Locate:", 3, 4, 14, 0x0E), " 12    PRINTER");

  const TrackRecord r = stored();
  EXPECT_EQ(r.CLIENT_LN, "SMITH");
  EXPECT_EQ(r.TR_CODE, 12);
  // The 30-character description, padded to the 45 characters of the line.
  EXPECT_EQ(r.PROBLEM, "NETWORK DOWN");
  EXPECT_EQ(r.PROBLEM.view(), std::string("NETWORK DOWN").append(33, ' '));
}

TEST_F(LookUp, EscLeavesEachInputAsTyped) {
  std::vector<int> k = upToCustomer();
  add(k, typed("SM"));
  add(k, {key::F3, key::Esc, key::Enter});
  add(k, typed("7"));
  add(k, {key::F3, key::Esc, key::Enter});
  add(k, typed("paper"));
  add(k, {key::F3, key::Esc, key::F10});
  runWith(UPD_TRACK, 1, k);
  EXPECT_EQ(ACTION, 0);
  const TrackRecord r = stored();
  EXPECT_EQ(r.CLIENT_LN, "SM");
  EXPECT_EQ(r.TR_CODE, 7);
  EXPECT_EQ(r.PROBLEM, "paper");
}

TEST_F(LookUp, TheClientListFromTheMenuChangesTheHighlightedClient) {
  // Called as the menu calls it: Enter opens the form for a change.
  std::vector<int> k = {key::Down, key::Enter, key::Tab, key::Tab, key::Tab, key::Tab};
  add(k, typed("555-1111"));
  add(k, {key::F10, key::Esc});
  runWith(CLIENTS, 0, k);
  ASSERT_TRUE(findClient("SMALL"));
  EXPECT_EQ(CLI.PHONE, "555-1111");
  ASSERT_TRUE(findClient("ADAMS"));
  EXPECT_EQ(CLI.PHONE, "555-0000");
}

TEST_F(LookUp, AClientReadEarlierDoesNotStandInForANameNotInTheFile) {
  // SMITH is in the client buffer, read last; the next assignment's "SM" is
  // nobody, so its look-up opens at SMALL, the next name, not on SMITH.
  ASSERT_TRUE(findClient("SMITH"));
  std::vector<int> k = upToCustomer();
  add(k, typed("SM"));
  const std::size_t clientList = k.size() + 1;
  add(k, {key::F3, key::Esc, key::F10});
  runWith(UPD_TRACK, 1, k);
  EXPECT_EQ(barText(input.waits.at(clientList).grid, "Locate :", 4, 3, 16, 0x6E), " SMALL          ");
  EXPECT_EQ(stored().CLIENT_LN, "SM");
}

}  // namespace
}  // namespace dw::test
