// How the locators read what has been typed so far.
#include "tracker/list/locator_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/picture.h"
#include "platform/date.h"

namespace dw {
namespace {

constexpr int kYear = 2025;  // two-digit years: 1945..2044

double day(int y, int m, int d) { return dayNumber(y, m, d); }

struct DateCase {
  const char* typed;
  double expected;
};

TEST(LocatorDate, ReadsEveryTextAsTheEarliestDateItCanStillBecome) {
  const DateCase cases[] = {
      {"", 0},
      {"   ", 0},
      // whole dates, every form the date picture reads
      {"12/01/90", day(1990, 12, 1)},
      {"12/1/90", day(1990, 12, 1)},
      {"120190", day(1990, 12, 1)},
      {"12011990", day(1990, 12, 1)},
      {"7.4.94", day(1994, 7, 4)},
      {" 7/04/94", day(1994, 7, 4)},
      // a month only: the first year of the window; "1" may still become 10..12
      {"1", day(1945, 1, 1)},
      {"0", day(1945, 1, 1)},
      {"2", day(1945, 2, 1)},
      {"12/", day(1945, 12, 1)},
      {"7-4", day(1945, 7, 4)},
      {"06/1", day(1945, 6, 1)},
      // day and year not complete
      {"12/0", day(1945, 12, 1)},
      {"12/01/", day(1945, 12, 1)},
      {"12/01/2", day(2020, 12, 1)},
      {"12/01/9", day(1990, 12, 1)},
      {"12/01/4", day(1945, 12, 1)},  // 45..49 are 1945..1949, before 40..44 (2040..2044)
      {"2/29/", day(1948, 2, 29)},    // the first leap year of the window
      {"2/29/0", day(2000, 2, 29)},
      {"1/1/199", day(1990, 1, 1)},   // a third year digit starts a four-digit year
      // without separators: two digits each for month and day
      {"123", day(1945, 12, 30)},
      {"1231", day(1945, 12, 31)},
      {"12319", day(1990, 12, 31)},
      {"1231199", day(1990, 12, 31)},
      // texts that cannot become a date: the start of the list
      {"13", 0},
      {"2/30", 0},
      {"1a", 0},
      {"1/2/3/", 0},
      {"/1/90", 0},
      {"12/01/901", 0},
  };
  for (const DateCase& c : cases) EXPECT_EQ(locatorDate(c.typed, kYear), c.expected) << '"' << c.typed << '"';
}

// Typed one character at a time, a date only moves forward, never past the
// date the whole text names, and ends on it. (Whole dates within the window;
// four-digit years are read as such only from their third digit.)
TEST(LocatorDate, MovesForwardTowardsTheWholeDateAndEndsOnIt) {
  for (const std::string whole : {"06/15/93", "6/15/93", "061593", "12/01/90", "1/5/25", "07/04/44", "2/29/48",
                                  "010145", "12/31/44", "1/1/45", "10/10/10", "09/30/99", "12/24/25"}) {
    const double target = parseDate(whole, kYear).value_or(-1);
    ASSERT_GT(target, 0) << whole;
    double before = 0;
    for (std::size_t n = 1; n <= whole.size(); ++n) {
      const std::string part = whole.substr(0, n);
      const double v = locatorDate(part, kYear);
      EXPECT_GT(v, 0) << part;
      EXPECT_GE(v, before) << part;
      EXPECT_LE(v, target) << part;
      before = v;
    }
    EXPECT_EQ(before, target) << whole;
  }
}

TEST(LocatorNumber, TakesTheLeadingDigits) {
  EXPECT_EQ(locatorNumber("12"), 12);
  EXPECT_EQ(locatorNumber("  12"), 12);
  EXPECT_EQ(locatorNumber("7a"), 7);
  EXPECT_EQ(locatorNumber("0012"), 12);
  EXPECT_EQ(locatorNumber("x"), 0);
  EXPECT_EQ(locatorNumber(""), 0);
}

}  // namespace
}  // namespace dw
