#pragma once
#include <cstdint>

// Dates as the records store them: a day number counted from 28 December 1800
// (day 0), on the Gregorian calendar. 1 January 1801 is day 4 and 1 January
// 1990 day 69035. Day 0 in a record means "no date".
namespace dw {

struct CivilDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  bool operator==(const CivilDate&) const = default;
};

// The days the screens and reports show as dates: 1 January 1801 to
// 31 December 2099. Day numbers outside this range are not dates.
constexpr std::int32_t kFirstDateDay = 4;
constexpr std::int32_t kLastDateDay = 109211;

constexpr bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// 0 for a month outside 1..12.
int daysInMonth(int year, int month);

// A real calendar day (month 1..12, day within the month, year 1..9999).
bool isValidDate(int year, int month, int day);
bool isValidDate(const CivilDate& d);

// The day number of a calendar day; the day must be valid.
std::int32_t dayNumber(int year, int month, int day);
std::int32_t dayNumber(const CivilDate& d);

// The calendar day of a day number (any day number, also outside the range
// of dates; negative numbers count back from 28 December 1800).
CivilDate civilDate(std::int32_t dayNumber);

// True when the stored value (a REAL) names a day that is shown as a date.
bool isDateDay(double storedDay);

// Today on the program's clock (platform/clock.h, which tests can pin).
CivilDate today();
std::int32_t todayDayNumber();

}  // namespace dw
