// The in-memory table behind page tables, form copies and viewer buffers.
#include "platform/engine/mem_table.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"

namespace dw {
namespace {

TEST(MemTable, AddAtAPositionReadWriteBackDeleteAndCount) {
  MemTable<std::string> t;
  ASSERT_TRUE(t.add("b"));
  ASSERT_TRUE(t.add("d"));
  ASSERT_TRUE(t.add("a", 1));  // at the top
  ASSERT_TRUE(t.add("c", 3));
  ASSERT_EQ(t.count(), 4u);
  std::string s;
  for (std::size_t i = 1; i <= 4; ++i) {
    ASSERT_TRUE(t.get(i, s));
    EXPECT_EQ(s, std::string(1, static_cast<char>('a' + i - 1)));
  }
  ASSERT_TRUE(t.get(2, s));
  ASSERT_TRUE(t.put("B"));  // writes back the entry read last
  ASSERT_TRUE(t.get(2, s));
  EXPECT_EQ(s, "B");
  ASSERT_TRUE(t.remove(1));
  ASSERT_TRUE(t.get(1, s));
  EXPECT_EQ(s, "B");
  EXPECT_EQ(t.count(), 3u);
  t.clear();
  EXPECT_EQ(t.count(), 0u);
  EXPECT_EQ(errorCode(), 0);
}

TEST(MemTable, PositionsOutsideTheTableGive30) {
  MemTable<int> t;
  int v = 0;
  ASSERT_TRUE(t.add(5));
  const auto outside = [&](bool ok) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(errorCode(), 30);
    EXPECT_EQ(errorText(), "ENTRY NOT FOUND");
  };
  outside(t.get(0, v));
  outside(t.get(2, v));
  outside(t.put(2, 1));
  outside(t.remove(3));
  outside(t.add(1, 3));
  EXPECT_EQ(t.at(2), nullptr);
  t.clear();
  outside(t.put(7));  // nothing read: no current entry
  EXPECT_EQ(t.count(), 0u);
}

}  // namespace
}  // namespace dw
