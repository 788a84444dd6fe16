// Trouble codes added, changed and deleted through the list and its form.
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

}  // namespace
}  // namespace dw::test
