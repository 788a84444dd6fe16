/*
 * Pins the picture routines: how numbers, dates, times, counts and text are shown in fixed widths,
 * and which typed strings parse to which values. A value too wide for its width is shown as
 * asterisks filling it. Parsing returns an empty optional for refused input and 0 for empty or
 * blank input. Two-digit years are expanded against a sliding window around today's year. Today is
 * given either explicitly or from the clock source, which the test replaces and then clears.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "common/picture.h"
#include "platform/clock.h"
#include "platform/date.h"

namespace dw {
namespace {

TEST(Pictures, DigitsAreRightAlignedWithAsterisksWhenTooWide) {
  struct Case {
    double value;
    int width;
    const char* shown;
  } cases[] = {
      {0, 3, "  0"},   {12, 3, " 12"},  {999, 3, "999"}, {1000, 3, "***"}, {12, 2, "12"},
      {5, 4, "   5"}, {12.4, 3, " 12"}, {-3, 3, " -3"}, {-30, 2, "**"},
  };
  // The minus sign counts toward the width: -3 fits in three columns as " -3", but -30 needs three
  // and overflows width 2.
  for (const Case& c : cases) EXPECT_EQ(formatDigits(c.value, c.width), c.shown) << c.value;
  // NaN and values too large for the width also fill the field with asterisks.
  EXPECT_EQ(formatDigits(std::nan(""), 3), "***");
  EXPECT_EQ(formatDigits(1e300, 4), "****");
}

TEST(Pictures, DatesShowTheMonthsLeadingZeroAsABlank) {
  // Month 7 shows as " 7" while day 3 keeps its zero as "03"; only the last two year digits are
  // shown, so 2000 and 1801 both drop their century.
  EXPECT_EQ(formatDate(dayNumber(1994, 7, 3)), " 7/03/94");
  EXPECT_EQ(formatDate(dayNumber(1990, 12, 25)), "12/25/90");
  EXPECT_EQ(formatDate(dayNumber(2000, 1, 5)), " 1/05/00");
  EXPECT_EQ(formatDate(dayNumber(1801, 1, 1)), " 1/01/01");
  // Day numbers taken as no date (0, 3, and one past kLastDateDay) show the empty date with its
  // slashes; NoDate::Blank drops the slashes, and formatValue with a date picture uses that blank
  // form.
  EXPECT_EQ(formatDate(0), "  /  /  ");
  EXPECT_EQ(formatDate(3), "  /  /  ");
  EXPECT_EQ(formatDate(kLastDateDay + 1), "  /  /  ");
  EXPECT_EQ(formatDate(0, NoDate::Blank), "        ");
  EXPECT_EQ(formatValue(Picture::date(), 0), "        ");
}

TEST(Pictures, TimesCountedOnThe24HourClock) {
  // Zero minutes shows as "24:00", but one minute later shows as " 0:01": only the exact zero
  // becomes 24.
  EXPECT_EQ(formatTime(0, 0), "24:00");
  EXPECT_EQ(formatTime(0, 1), " 0:01");
  EXPECT_EQ(formatTime(9, 5), " 9:05");
  EXPECT_EQ(formatTime(14, 30), "14:30");
  EXPECT_EQ(formatTime(23, 59), "23:59");
  // formatValue takes the time as minutes since midnight: 9*60+5 = 545.
  EXPECT_EQ(formatValue(Picture::time(), 9 * 60 + 5), " 9:05");
}

TEST(Pictures, CountsAreGroupedInThrees) {
  // Counts fill 11 columns, room for 999,999,999 with its two commas; one billion needs 13 and
  // overflows to asterisks.
  EXPECT_EQ(formatCount(0), "          0");
  EXPECT_EQ(formatCount(999), "        999");
  EXPECT_EQ(formatCount(1000), "      1,000");
  EXPECT_EQ(formatCount(1234567), "  1,234,567");
  EXPECT_EQ(formatCount(999999999), "999,999,999");
  EXPECT_EQ(formatCount(1000000000), "***********");
}

TEST(Pictures, TextIsCutOrPadded) {
  EXPECT_EQ(formatText("abc", 5), "abc  ");
  EXPECT_EQ(formatText("abcdef", 4), "abcd");
  EXPECT_EQ(formatText("", 2), "  ");
  // A number under a text picture is shown as its plain digits, left-aligned and padded.
  EXPECT_EQ(formatValue(Picture::text(4), 12), "12  ");
}

TEST(Pictures, TypedNumbers) {
  EXPECT_EQ(parseDigits("  12 "), 12.0);
  // Empty and all-blank input both read as 0; surrounding blanks are ignored, but an inner space,
  // letter or minus sign refuses the whole entry.
  EXPECT_EQ(parseDigits(""), 0.0);
  EXPECT_EQ(parseDigits("    "), 0.0);
  EXPECT_EQ(parseDigits("0042"), 42.0);
  EXPECT_EQ(parseDigits("1 2"), std::nullopt);
  EXPECT_EQ(parseDigits("12a"), std::nullopt);
  EXPECT_EQ(parseDigits("-1"), std::nullopt);
}

TEST(Pictures, TypedDatesInEveryForm) {
  const double july3 = dayNumber(1994, 7, 3);
  // Separators may be '/', '-', '.' or spaced slashes, month and day may lack leading zeros, and
  // the all-digit forms take six or eight digits; each gives the same day.
  for (const char* typed : {"7/3/94", "07/03/94", " 7/03/94", "070394", "07031994", "7/3/1994", "7-3-94",
                            "7.3.94", "7 / 3 / 94", "  7/3/94  "})
    EXPECT_EQ(parseDate(typed, 2025), july3) << typed;
  EXPECT_EQ(parseDate("", 2025), 0.0);
  EXPECT_EQ(parseDate("        ", 2025), 0.0);
  // 1996 is a leap year, so February 29 is taken; the same date in 1995 is refused below.
  EXPECT_EQ(parseDate("02/29/96", 2025), dayNumber(1996, 2, 29));
}

TEST(Pictures, ImpossibleDatesAreRefused) {
  // Refused: impossible day or month, a missing or empty part, a three-digit year or part, seven
  // or four bare digits, dates in 1800 or 2100, and trailing text.
  for (const char* typed : {"02/31/94", "02/29/95", "13/01/94", "00/10/94", "10/00/94", "7/3", "7/3/994",
                            "7/3/", "/3/94", "abc", "0703944", "0703", "12/31/1800", "1/1/2100", "7/3/94x",
                            "7//94", "123/1/94", "1/123/94"})
    EXPECT_EQ(parseDate(typed, 2025), std::nullopt) << typed;
}

// A two-digit year is the year within [today - 80, today + 19] that ends in it.
TEST(Pictures, TwoDigitYearsUseASlidingCenturyWindow) {
  // Worked: in 2025 the window is 1945..2044, so 45 gives 1945 and 44 gives 2044; in 1994 it is
  // 1914..2013, so 13 gives 2013 and 14 gives 1914.
  struct Case {
    int yy, today, year;
  } cases[] = {
      {45, 2025, 1945}, {44, 2025, 2044}, {94, 2025, 1994}, {0, 2025, 2000},
      {20, 2000, 1920}, {19, 2000, 2019}, {99, 1994, 1999}, {13, 1994, 2013}, {14, 1994, 1914},
  };
  for (const Case& c : cases) EXPECT_EQ(expandYear(c.yy, c.today), c.year) << c.yy << " in " << c.today;

  // The one-argument form reads today from the program clock.
  setClockSource([] { return DateTime{2000, 6, 1, 12, 0, 0, 0}; });
  // With today in 2000 the window is 1920..2019; with the clock moved to 2030 it is 1950..2049, so
  // 49 goes forward and 50 goes back.
  EXPECT_EQ(parseDate("1/1/20"), dayNumber(1920, 1, 1));
  EXPECT_EQ(parseDate("1/1/19"), dayNumber(2019, 1, 1));
  setClockSource([] { return DateTime{2030, 6, 1, 12, 0, 0, 0}; });
  EXPECT_EQ(parseDate("1/1/49"), dayNumber(2049, 1, 1));
  EXPECT_EQ(parseDate("1/1/50"), dayNumber(1950, 1, 1));
  // Clears the replaced source so later tests do not see the fixed date.
  setClockSource({});
}

TEST(Pictures, TypedTimes) {
  // Times parse to minutes since midnight, 9*60+5 = 545, and "24:00" parses to 0, the value it is
  // shown for.
  EXPECT_EQ(parseTime("9:05"), 545.0);
  EXPECT_EQ(parseTime(" 9:05"), 545.0);
  EXPECT_EQ(parseTime("24:00"), 0.0);
  EXPECT_EQ(parseTime(""), 0.0);
  // Nothing past 24:00 is taken; below, the minutes must be two digits under 60 and the colon is
  // required.
  EXPECT_EQ(parseTime("24:01"), std::nullopt);
  EXPECT_EQ(parseTime("9:5"), std::nullopt);
  EXPECT_EQ(parseTime("9:60"), std::nullopt);
  EXPECT_EQ(parseTime("905"), std::nullopt);
}

TEST(Pictures, CharactersEachPictureTakes) {
  EXPECT_TRUE(pictureAccepts(Picture::digits(3), '7'));
  EXPECT_FALSE(pictureAccepts(Picture::digits(3), '/'));
  EXPECT_FALSE(pictureAccepts(Picture::digits(3), 'a'));
  EXPECT_TRUE(pictureAccepts(Picture::date(), '/'));
  EXPECT_FALSE(pictureAccepts(Picture::date(), 'x'));
  EXPECT_TRUE(pictureAccepts(Picture::text(3), 'x'));
  // Text pictures take bytes above 127, such as 0xE9, not only ASCII.
  EXPECT_TRUE(pictureAccepts(Picture::text(3), 0xE9));
}

}  // namespace
}  // namespace dw
