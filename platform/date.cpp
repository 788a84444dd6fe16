/*
 * Converts between calendar dates and the records' day numbers through a count of days from 1
 * March of year 0. That count is then shifted so that 28 December 1800 (kDayZero) is day 0.
 * today() and todayDayNumber() read the date from now(), so a pinned clock pins them too.
 */
#include "platform/date.h"

#include "platform/clock.h"

namespace dw {
namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to the given day: the year
// is counted from March so that the leap day is the last day of its year.
std::int64_t daysFromEpoch(std::int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  // Eras are 400-year blocks of 146097 days; subtracting 399 makes the division floor for negative
  // years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;                                   // 0..399
  // For March, m - 3 = 0 gives doy = d - 1. For January, m + 9 = 10 gives (1530 + 2) / 5 = 306,
  // the days from March to December.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // 0..365
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;           // 0..146096
  return era * 146097 + doe;
}

CivilDate civilFromEpoch(std::int64_t z) {
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Removes the era's leap days before dividing by 365, giving the year within the era, 0 to 399.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return CivilDate{static_cast<int>(y), m, d};
}

const std::int64_t kDayZero = daysFromEpoch(1800, 12, 28);

}  // namespace

int daysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Only February varies: 29 days in a leap year, such as 2000 but not 1900.
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= daysInMonth(year, month);
}

bool isValidDate(const CivilDate& d) { return isValidDate(d.year, d.month, d.day); }

std::int32_t dayNumber(int year, int month, int day) {
  return static_cast<std::int32_t>(daysFromEpoch(year, month, day) - kDayZero);
}

std::int32_t dayNumber(const CivilDate& d) { return dayNumber(d.year, d.month, d.day); }

CivilDate civilDate(std::int32_t day) { return civilFromEpoch(kDayZero + day); }

bool isDateDay(double storedDay) {
  // NaN fails both comparisons and so is no date either.
  return storedDay >= kFirstDateDay && storedDay < kLastDateDay + 1.0;
}

CivilDate today() {
  const DateTime t = now();
  return CivilDate{t.year, t.month, t.day};
}

std::int32_t todayDayNumber() { return dayNumber(today()); }

}  // namespace dw
