// The trouble-code and client lists: their windows cell for cell at the
// places that tell them apart, and their locators.
#include <string>
#include <vector>

#include "tests/catalogues/catalogue_fixture.h"

namespace dw::test {
namespace {

using CatalogueLists = CatalogueTest;

constexpr std::uint8_t kBeneath = 0x42;

TEST_F(CatalogueLists, TroubleCodeWindow) {
  addCode("12", "PRINTER JAMS");
  addCode("3", "NETWORK DOWN");
  screen().fill(1, 1, 25, 80, '.', kBeneath);
  runWith(TRBL_CODE, 0, {key::Esc});
  const WindowView w = codesAt(0);

  // Frame and dividers bright white on brown; the inside yellow on black.
  EXPECT_EQ(w.cell(1, 1), (Cell{0xC9, 0x6F}));
  EXPECT_TRUE(w.charRun(1, 2, 38, 0xCD) && w.attrRun(1, 1, 40, 0x6F));
  EXPECT_EQ(w.cell(1, 40), (Cell{0xBB, 0x6F}));
  for (int r : {3, 5}) {
    EXPECT_EQ(w.cell(r, 1), (Cell{0xC7, 0x6F})) << r;
    EXPECT_TRUE(w.charRun(r, 2, 38, 0xC4) && w.attrRun(r, 1, 40, 0x6F)) << r;
    EXPECT_EQ(w.cell(r, 40), (Cell{0xB6, 0x6F})) << r;
  }
  for (int r : {2, 4, 6, 20}) {
    EXPECT_EQ(w.cell(r, 1), (Cell{0xBA, 0x6F})) << r;
    EXPECT_EQ(w.cell(r, 40), (Cell{0xBA, 0x6F})) << r;
  }
  EXPECT_EQ(w.cell(21, 1), (Cell{0xC8, 0x6F}));
  EXPECT_EQ(w.cell(21, 40), (Cell{0xBC, 0x6F}));
  EXPECT_EQ(w.text(2, 11, 19), "Trouble / Code List");
  EXPECT_TRUE(w.attrRun(2, 2, 38, 0x0E));
  EXPECT_EQ(w.text(4, 2, 9), " Locate: ");
  EXPECT_TRUE(w.attrRun(4, 2, 38, 0x0E));

  // Rows in code order ("12" sorts before "3"), the bar in the window's
  // colours over the first, the others black on light grey.
  EXPECT_EQ(w.text(6, 2, 38), " 12    " + std::string("PRINTER JAMS").append(18, ' ') + " ");
  EXPECT_EQ(w.text(7, 3, 3), "3  ");
  EXPECT_EQ(w.text(7, 9, 12), "NETWORK DOWN");
  EXPECT_TRUE(w.attrRun(6, 2, 38, 0x0E));
  for (int r : {7, 8, 20}) EXPECT_TRUE(w.attrRun(r, 2, 38, 0x70)) << r;
  EXPECT_TRUE(w.charRun(8, 2, 38, ' '));

  // Shadow down column 41 and along row 22; what lies beneath shows through.
  for (int r : {2, 21, 22}) EXPECT_EQ(w.cell(r, 41), (Cell{'.', 0x07})) << r;
  EXPECT_EQ(w.cell(22, 3), (Cell{'.', 0x07}));
  EXPECT_EQ(w.cell(22, 2), (Cell{'.', kBeneath}));
  EXPECT_EQ(w.cell(1, 41), (Cell{'.', kBeneath}));
}

TEST_F(CatalogueLists, ClientWindow) {
  addClient("SMITH", "555-1234");
  addClient("JONES", "555-9876");
  screen().fill(1, 1, 25, 80, '.', kBeneath);
  runWith(CLIENTS, 0, {key::Esc});
  const WindowView w = clientsAt(0);

  EXPECT_EQ(w.cell(1, 1), (Cell{0xC9, 0x6E}));
  EXPECT_EQ(w.cell(1, 29), (Cell{0xBB, 0x6E}));
  EXPECT_EQ(w.cell(4, 1), (Cell{0xC7, 0x6E}));
  EXPECT_TRUE(w.charRun(4, 2, 27, 0xC4));
  EXPECT_EQ(w.cell(4, 29), (Cell{0xB6, 0x6E}));
  EXPECT_EQ(w.cell(19, 1), (Cell{0xC8, 0x6E}));
  EXPECT_EQ(w.cell(19, 29), (Cell{0xBC, 0x6E}));
  for (int r : {2, 3, 5, 18}) {
    EXPECT_EQ(w.cell(r, 1), (Cell{0xBA, 0x6E})) << r;
    EXPECT_EQ(w.cell(r, 29), (Cell{0xBA, 0x6E})) << r;
  }
  // Title and headings yellow on black, the locator row yellow on blue.
  EXPECT_EQ(w.text(2, 8, 14), "Client Tracker");
  EXPECT_TRUE(w.attrRun(2, 2, 27, 0x0E));
  EXPECT_EQ(w.text(3, 2, 12), "  Locate :  ");
  EXPECT_TRUE(w.attrRun(3, 2, 27, 0x1E));
  EXPECT_EQ(w.text(5, 2, 27), "    Last Name      Phone   ");
  EXPECT_TRUE(w.attrRun(5, 2, 27, 0x0E));

  // By last name; the bar in the window's colours.
  EXPECT_EQ(w.text(6, 2, 27), " JONES" + std::string(12, ' ') + "555-9876 ");
  EXPECT_EQ(w.text(7, 2, 27), " SMITH" + std::string(12, ' ') + "555-1234 ");
  EXPECT_TRUE(w.attrRun(6, 2, 27, 0x6E));
  for (int r : {7, 18}) EXPECT_TRUE(w.attrRun(r, 2, 27, 0x70)) << r;

  for (int r : {2, 19, 20}) EXPECT_EQ(w.cell(r, 30), (Cell{'.', 0x07})) << r;
  EXPECT_EQ(w.cell(20, 3), (Cell{'.', 0x07}));
  EXPECT_EQ(w.cell(20, 2), (Cell{'.', kBeneath}));
}

TEST_F(CatalogueLists, TroubleCodeLocatorTakesThreeCharacters) {
  for (const char* code : {"05", "10", "120", "121", "122", "20"}) addCode(code, "X");
  runWith(TRBL_CODE, 0, {'1', '2', '1', '9', key::Backspace, key::Backspace, key::Esc});
  struct Step {
    std::size_t wait;
    const char* locator;
    const char* barOn;
  };
  // The bar moves to the first code at or after the typed text; the fourth
  // character changes nothing; Backspace shortens the text and repositions.
  for (const Step& s : {Step{1, "1  ", "10 "}, Step{2, "12 ", "120"}, Step{3, "121", "121"},
                        Step{4, "121", "121"}, Step{5, "12 ", "120"}, Step{6, "1  ", "10 "}}) {
    const WindowView w = codesAt(s.wait);
    EXPECT_EQ(w.text(4, 11, 3), s.locator) << s.wait;
    const int bar = barRow(w, 6, 15, 2, 0x0E);
    ASSERT_GT(bar, 0) << s.wait;
    EXPECT_EQ(w.text(5 + bar, 3, 3), s.barOn) << s.wait;
  }
}

TEST_F(CatalogueLists, ClientLocatorTakesFifteenCharacters) {
  for (const char* name : {"ADAMS", "SANDERS", "SMALL", "SMITH", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNP"})
    addClient(name, "1");
  std::vector<int> keys = typed("SM");
  keys.push_back(key::Esc);
  runWith(CLIENTS, 0, keys);
  {
    const WindowView w = clientsAt(2);
    EXPECT_EQ(w.text(3, 13, 15), "SM             ");
    const int bar = barRow(w, 6, 13, 2, 0x6E);
    ASSERT_GT(bar, 0);
    EXPECT_EQ(w.text(5 + bar, 3, 15), "SMALL          ");
  }

  // A sixteenth character is ignored: had the "Z" replaced the "O", the bar
  // would have gone past both long names.
  input.waits.clear();
  keys = typed("ABCDEFGHIJKLMNOZ");
  keys.push_back(key::Esc);
  runWith(CLIENTS, 0, keys);
  const WindowView w = lastWait(20, 30);
  EXPECT_EQ(w.text(3, 13, 15), "ABCDEFGHIJKLMNO");
  const int bar = barRow(w, 6, 13, 2, 0x6E);
  ASSERT_GT(bar, 0);
  EXPECT_EQ(w.text(5 + bar, 3, 15), "ABCDEFGHIJKLMNO");
}

}  // namespace
}  // namespace dw::test
