// STRING(n) fields: assignment, blank fill, trimming and byte order.
#include "records/str.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

TEST(Str, AssignmentCutsAndBlankFills) {
  Str<5> s;
  EXPECT_EQ(s.view(), "     ");
  EXPECT_TRUE(s.isBlank());
  s = "AB";
  EXPECT_EQ(s.view(), "AB   ");
  EXPECT_EQ(s.trimmed(), "AB");
  s = "ABCDEFG";
  EXPECT_EQ(s.view(), "ABCDE");
  s = std::string_view("A\0 B", 4);  // embedded NUL and blank are data
  EXPECT_EQ(s.view(), std::string_view("A\0 B ", 5));
  EXPECT_EQ(s.trimmedView(), std::string_view("A\0 B", 4));
}

TEST(Str, ComparesWithTextAsStoredAndOrdersBytesUnsigned) {
  Str<3> fixed = "NO";
  EXPECT_TRUE(fixed == "NO");
  EXPECT_TRUE(fixed == "NO ");
  EXPECT_FALSE(fixed == "NOT");
  EXPECT_FALSE(fixed == "YES");
  Str<3> high = "\x80";
  Str<3> low = "z";
  EXPECT_TRUE(low < high);
  EXPECT_LT(Str<3>(" ").compare(Str<3>("A")), 0);
}

}  // namespace
}  // namespace dw
