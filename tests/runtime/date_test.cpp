/*
 * Checks the day-number calendar that dates are stored in, where day 0 is 28 December 1800. It
 * covers the fixed points, the Gregorian leap rule and date checks, and a round trip over every
 * day from 500 before day 0 to 500 past kLastDateDay. It also tests which numbers count as
 * showable dates and reading today through a clock source the test can replace.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/date.h"

namespace dw {
namespace {

TEST(DayNumbers, FixedPointsOfTheCount) {
  EXPECT_EQ(dayNumber(1800, 12, 28), 0);
  // 28 to 31 December 1800 are days 0 to 3, so 1 January 1801 is day 4.
  EXPECT_EQ(dayNumber(1801, 1, 1), 4);
  EXPECT_EQ(dayNumber(1990, 1, 1), 69035);
  EXPECT_EQ(dayNumber(2099, 12, 31), kLastDateDay);
  EXPECT_EQ(civilDate(0), (CivilDate{1800, 12, 28}));
  EXPECT_EQ(civilDate(4), (CivilDate{1801, 1, 1}));
  EXPECT_EQ(civilDate(69035), (CivilDate{1990, 1, 1}));
  // Numbers below zero count backwards from day 0 rather than failing.
  EXPECT_EQ(civilDate(-1), (CivilDate{1800, 12, 27}));
}

TEST(DayNumbers, LeapYearsFollowTheGregorianRule) {
  EXPECT_TRUE(isLeapYear(1996));
  EXPECT_TRUE(isLeapYear(2000));
  EXPECT_FALSE(isLeapYear(1900));
  EXPECT_FALSE(isLeapYear(1995));
  EXPECT_TRUE(isValidDate(2000, 2, 29));
  EXPECT_FALSE(isValidDate(1900, 2, 29));
  EXPECT_FALSE(isValidDate(1994, 2, 31));
  EXPECT_FALSE(isValidDate(1994, 13, 1));
  EXPECT_FALSE(isValidDate(1994, 0, 1));
  EXPECT_FALSE(isValidDate(1994, 4, 31));
  // 2000 is divisible by 400, so 29 February exists and the step from 28 February to 1 March is 2
  // days; 1900 is divisible by 100 but not 400, so it is 1.
  EXPECT_EQ(dayNumber(2000, 3, 1) - dayNumber(2000, 2, 28), 2);
  EXPECT_EQ(dayNumber(1900, 3, 1) - dayNumber(1900, 2, 28), 1);
}

// Every day from before day 0 to past the last date converts to a valid
// calendar day, the next number is the next calendar day, and back again.
TEST(DayNumbers, RoundTripOverTheWholeRange) {
  CivilDate prev = civilDate(-500);
  // prev starts at -500 so the first n already has a predecessor; each n must be the next calendar
  // day, either later in the same month or the 1st after the previous month's last day, with
  // December rolling into a new year.
  for (std::int32_t n = -499; n <= kLastDateDay + 500; ++n) {
    const CivilDate d = civilDate(n);
    ASSERT_TRUE(isValidDate(d)) << n;
    ASSERT_EQ(dayNumber(d), n);
    const bool nextDay = d.year == prev.year && d.month == prev.month && d.day == prev.day + 1;
    const bool nextMonth = d.day == 1 && prev.day == daysInMonth(prev.year, prev.month) &&
                           ((d.year == prev.year && d.month == prev.month + 1) ||
                            (d.year == prev.year + 1 && d.month == 1 && prev.month == 12));
    ASSERT_TRUE(nextDay || nextMonth) << n;
    prev = d;
  }
}

TEST(DayNumbers, OnlyTheRangeOfDatesShowsAsDates) {
  // Days 0 to 3 fall in 1800 and do not show as dates; the range runs from day 4 to kLastDateDay,
  // and NaN is outside it.
  EXPECT_FALSE(isDateDay(0));
  EXPECT_FALSE(isDateDay(3));
  EXPECT_TRUE(isDateDay(4));
  EXPECT_TRUE(isDateDay(kLastDateDay));
  EXPECT_FALSE(isDateDay(kLastDateDay + 1));
  EXPECT_FALSE(isDateDay(-5));
  EXPECT_FALSE(isDateDay(std::nan("")));
}

TEST(DayNumbers, TodayComesFromTheProgramClock) {
  setClockSource([] { return DateTime{1994, 7, 3, 9, 5, 0, 0}; });
  EXPECT_EQ(today(), (CivilDate{1994, 7, 3}));
  EXPECT_EQ(todayDayNumber(), dayNumber(1994, 7, 3));
  // An empty source is set back so the fixed time does not carry into later tests.
  setClockSource({});
}

}  // namespace
}  // namespace dw
