// Fields edit record members in place: STRING(n) members, REALs, the memo.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/globals.h"
#include "common/runtime/var.h"
#include "records/str.h"

namespace dw {
namespace {

// A Str<5> always holds five characters: "abcdefg" is cut to "abcde" and "x" is padded to "x    ".
// A char array reads as a number past its trailing blank, so "12 " gives 12, and 7 is written
// left-aligned as "7  ".
TEST(Var, FixedTextsAreCutAndPaddedInPlace) {
  Str<5> member("ab");
  Var v(member);
  EXPECT_EQ(v.kind(), Var::Kind::Text);
  EXPECT_EQ(v.width(), 5);
  EXPECT_EQ(v.text(), "ab   ");
  v.setText("abcdefg");
  EXPECT_EQ(member.str(), "abcde");
  v.setText("x");
  EXPECT_EQ(member.str(), "x    ");

  std::array<char, 3> arr{'1', '2', ' '};
  Var a(arr);
  EXPECT_EQ(a.number(), 12);
  a.setNumber(7);
  EXPECT_EQ(std::string(arr.data(), 3), "7  ");

  MessageText message;
  Var m(message);
  m.setText("Record will be Added");
  EXPECT_EQ(message.trimmed(), "Record will be Added");
}

// A REAL reads as "3" with no fraction. Blanks around the written text are trimmed, and text that
// does not parse stores 0.
TEST(Var, NumbersAndMemos) {
  double real = 3;
  Var n(real);
  EXPECT_EQ(n.text(), "3");
  n.setText(" 42 ");
  EXPECT_EQ(real, 42);
  n.setText("junk");
  EXPECT_EQ(real, 0);

  std::string memo = "line";
  Var t(memo);
  // The memo keeps CR LF exactly as written and reports a width of 0.
  t.setText("two\r\nlines");
  EXPECT_EQ(memo, "two\r\nlines");
  EXPECT_EQ(t.width(), 0);

  // A default Var is not bound: writes to it are ignored and it reads as empty text.
  Var none;
  EXPECT_FALSE(none.bound());
  none.setText("ignored");
  EXPECT_EQ(none.text(), "");
}

}  // namespace
}  // namespace dw
