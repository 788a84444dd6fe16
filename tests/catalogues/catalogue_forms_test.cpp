// Trouble codes and clients added, changed and deleted through their lists
// and forms.
#include "tests/catalogues/catalogue_fixture.h"

namespace dw::test {
namespace {

using CatalogueForms = CatalogueTest;

TEST_F(CatalogueForms, TroubleCodeAddChangeDelete) {
  addCode("05", "DISK FULL");
  addCode("20", "NO LOGIN");
  // Add: leading blanks go, the description's letters become capitals.
  std::vector<int> k = {key::Ins, ' ', '1', '2', key::Enter};
  for (int c : typed("printer jams")) k.push_back(c);
  k.push_back(key::Enter);
  // Change the first code's description, then delete the last one.
  k.insert(k.end(), {key::Home, key::Enter, key::Enter, 'x', key::F10});
  k.insert(k.end(), {key::End, key::Del, key::Enter, key::Esc});
  runWith(TRBL_CODE, 0, k);

  ASSERT_TRUE(findCode("12"));
  EXPECT_EQ(TRC.TRDESCRIBE, "PRINTER JAMS");
  ASSERT_TRUE(findCode("05"));
  EXPECT_EQ(TRC.TRDESCRIBE, "XISK FULL");
  EXPECT_FALSE(findCode("20"));
  EXPECT_EQ(TRCODE_FILE.count(), 2);
}

TEST_F(CatalogueForms, ClientAddedIntoAnEmptyListWithTheAdministratorFlag) {
  // The empty list opens the form at once; every input in turn, then YES.
  std::vector<int> k = typed("brown");
  k.push_back(key::Enter);
  for (int c : typed("Ann")) k.push_back(c);
  for (int i = 0; i < 7; ++i) k.push_back(key::Enter);
  k.insert(k.end(), {'y', key::F10, key::Esc});
  runWith(CLIENTS, 0, k);
  ASSERT_TRUE(findClient("brown"));
  EXPECT_EQ(CLI.FIRST_NAME, "Ann");
  EXPECT_EQ(CLI.ADDMINISTR, "YES");
  EXPECT_EQ(CLIENTS_FILE.count(), 1);
}

TEST_F(CatalogueForms, AClientChangeKeepsTheCommentLinesTheFormDoesNotShow) {
  CLIENTS_FILE.clearBuffer();
  CLI.CLIENT_LN = "ADAMS";
  CLI.QNOTE3 = "third note";
  CLI.QNOTE4 = "fourth note";
  ASSERT_TRUE(CLIENTS_FILE.add());
  CLIENTS_FILE.clearBuffer();
  CLIENTS_FILE.resetPosition();
  addClient("BAKER", "555-0000");
  // Change ADAMS's phone (the fifth input), then delete BAKER.
  std::vector<int> k = {key::Enter, key::Tab, key::Tab, key::Tab, key::Tab};
  for (int c : typed("555-2222")) k.push_back(c);
  k.insert(k.end(), {key::F10, key::Down, key::Del, key::Enter, key::Esc});
  runWith(CLIENTS, 0, k);
  ASSERT_TRUE(findClient("ADAMS"));
  EXPECT_EQ(CLI.PHONE, "555-2222");
  EXPECT_EQ(CLI.QNOTE3, "third note");
  EXPECT_EQ(CLI.QNOTE4, "fourth note");
  EXPECT_FALSE(findClient("BAKER"));
  EXPECT_EQ(CLIENTS_FILE.count(), 1);
}

TEST_F(CatalogueForms, TroubleCodeFormWindow) {
  constexpr std::uint8_t kBeneath = 0x1E;
  screen().fill(1, 1, 25, 80, '.', kBeneath);
  runWith(UPD_TRCODE, 1, {key::Esc});
  const WindowView w = windowAt(0, 7, 49);
  EXPECT_EQ(w.cell(1, 1), (Cell{0xC9, 0x2F}));
  EXPECT_EQ(w.cell(1, 48), (Cell{0xBB, 0x2F}));
  EXPECT_EQ(w.cell(3, 1), (Cell{0xC7, 0x2F}));
  EXPECT_EQ(w.cell(3, 48), (Cell{0xB6, 0x2F}));
  EXPECT_EQ(w.cell(6, 1), (Cell{0xC8, 0x2F}));
  EXPECT_EQ(w.cell(6, 48), (Cell{0xBC, 0x2F}));
  // The message line, bright white on black, with the action's text centred.
  EXPECT_TRUE(w.attrRun(2, 2, 46, 0x0F));
  EXPECT_EQ(w.text(2, 10, 30), "     Record will be Added     ");
  EXPECT_EQ(w.text(4, 3, 13), "Trouble Code:");
  EXPECT_EQ(w.text(5, 3, 13), "Description :");
  EXPECT_EQ(w.attr(4, 3), 0x2F);
  EXPECT_TRUE(w.attrRun(4, 17, 31, 0x70));
  EXPECT_TRUE(w.attrRun(5, 17, 31, 0x70));
  EXPECT_EQ(w.attr(4, 16), 0x2F);
  // Shadow down column 49 and along row 7; what lies beneath shows through.
  for (int r : {2, 6, 7}) EXPECT_EQ(w.cell(r, 49), (Cell{'.', 0x07})) << r;
  EXPECT_EQ(w.cell(7, 3), (Cell{'.', 0x07}));
  EXPECT_EQ(w.cell(7, 2), (Cell{'.', kBeneath}));
  EXPECT_EQ(w.cell(1, 49), (Cell{'.', kBeneath}));
  // Leaving without a change writes nothing.
  EXPECT_EQ(TRCODE_FILE.count(), 0);
  EXPECT_EQ(ACTION, 1);
}

// The administrator row: the band, and the two choices on one yellow-on-blue
// strip (columns 41 to 46, the gap between them included), with the
// highlighted choice in the input colours.
TEST_F(CatalogueForms, ClientFormAdministratorRow) {
  std::vector<int> k(8, key::Enter);  // to the administrator choice
  k.insert(k.end(), {'y', key::CtrlEsc, key::CtrlEsc});
  runWith(UPD_CLIENT, 1, k);
  const WindowView before = windowAt(0, 14, 64);
  EXPECT_EQ(before.text(12, 21, 26), "Administrator :     YES NO");
  EXPECT_TRUE(before.attrRun(12, 2, 39, 0x0E));
  EXPECT_TRUE(before.attrRun(12, 41, 6, 0x1E));
  EXPECT_TRUE(before.attrRun(12, 47, 16, 0x0E));
  const WindowView chosen = windowAt(9, 14, 64);  // YES highlighted, on the choice
  EXPECT_TRUE(chosen.attrRun(12, 41, 3, 0x70));
  EXPECT_TRUE(chosen.attrRun(12, 44, 3, 0x1E));
  EXPECT_EQ(CLIENTS_FILE.count(), 0);
}

}  // namespace
}  // namespace dw::test
