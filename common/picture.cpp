/*
 * Turns stored values into fixed-width screen text and typed text back into values, for each
 * picture kind. Dates are day numbers and times are minutes past midnight. Blank input parses to
 * 0. pictureAccepts limits which characters can be typed into each kind.
 */
#include "common/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/date.h"

namespace dw {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

// Small whole numbers only: the caller has bounded the length.
int toInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string rightAligned(std::string_view s, int width) {
  if (width <= 0) return {};
  // Too wide a value shows as stars: "12345" at width 4 gives "****".
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + std::string(s);
}

}  // namespace

std::string formatText(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string formatDigits(double value, int width) {
  // Non-finite values, or those of 1e18 and above in size, fill the width with stars. Others are
  // rounded half away from zero: 2.5 at width 4 gives "   3".
  if (!std::isfinite(value) || std::fabs(value) >= 1e18) return std::string(static_cast<std::size_t>(std::max(width, 0)), '*');
  return rightAligned(std::to_string(std::llround(value)), width);
}

std::string formatDate(double day, NoDate noDate) {
  // A value that is not a date day shows as eight blanks or as the empty "  /  /  " pattern.
  if (!isDateDay(day)) return noDate == NoDate::Blank ? std::string(8, ' ') : std::string("  /  /  ");
  CivilDate d = civilDate(static_cast<std::int32_t>(std::floor(day)));
  char buf[16];
  // Month 3, day 5, year ending in 24 gives " 3/05/24".
  std::snprintf(buf, sizeof buf, "%2d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

std::string formatTime(int hours, int minutes) {
  // Midnight shows as 24:00. Any hour outside 0..24 or minute outside 0..59 gives "*****".
  if (hours == 0 && minutes == 0) hours = 24;
  if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) return "*****";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d:%02d", hours, minutes);
  return buf;
}

std::string formatCount(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string grouped;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma goes before each digit whose remaining digit count is a multiple of three: 1234567
    // gives "1,234,567", right-aligned in 11 columns.
    if (i > 0 && (n - i) % 3 == 0) grouped += ',';
    grouped += digits[static_cast<std::size_t>(i)];
  }
  if (value < 0) grouped.insert(grouped.begin(), '-');
  return rightAligned(grouped, 11);
}

std::optional<double> parseDigits(std::string_view typed) {
  std::string_view s = trimBlanks(typed);
  if (s.empty()) return 0.0;
  // Up to 15 digits keeps every value exactly representable in a double.
  if (!allDigits(s) || s.size() > 15) return std::nullopt;
  double v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

int expandYear(int yy, int todayYear) {
  const int base = todayYear - 80;
  // The century window starts 80 years before this year. With todayYear 2024 the base is 1944: 50
  // gives 1950 and 30 gives 2030. Adding 100 before the second % keeps C++'s negative remainder
  // from going below the base.
  return base + (((yy - base) % 100) + 100) % 100;
}

std::optional<double> parseDate(std::string_view typed, int todayYear) {
  std::string_view s = trimBlanks(typed);
  if (s.empty()) return 0.0;

  std::string_view mm, dd, yy;
  std::size_t sep1 = s.find_first_of("/-.");
  if (sep1 == std::string_view::npos) {
    // Without separators the entry must be MMDDYY or MMDDYYYY, for example "030524".
    if (!allDigits(s) || (s.size() != 6 && s.size() != 8)) return std::nullopt;
    mm = s.substr(0, 2);
    dd = s.substr(2, 2);
    yy = s.substr(4);
  } else {
    // Two separators are needed, and they may differ: "3-5/24" is read as month 3, day 5.
    std::size_t sep2 = s.find_first_of("/-.", sep1 + 1);
    if (sep2 == std::string_view::npos) return std::nullopt;
    mm = trimBlanks(s.substr(0, sep1));
    dd = trimBlanks(s.substr(sep1 + 1, sep2 - sep1 - 1));
    yy = trimBlanks(s.substr(sep2 + 1));
  }
  if (!allDigits(mm) || !allDigits(dd) || !allDigits(yy)) return std::nullopt;
  if (mm.size() > 2 || dd.size() > 2 || (yy.size() != 2 && yy.size() != 4)) return std::nullopt;

  int year = toInt(yy);
  if (yy.size() == 2) year = expandYear(year, todayYear);
  const int month = toInt(mm), day = toInt(dd);
  if (!isValidDate(year, month, day)) return std::nullopt;
  const std::int32_t n = dayNumber(year, month, day);
  if (n < kFirstDateDay || n > kLastDateDay) return std::nullopt;
  return static_cast<double>(n);
}

std::optional<double> parseTime(std::string_view typed) {
  std::string_view s = trimBlanks(typed);
  if (s.empty()) return 0.0;
  const std::size_t colon = s.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view hh = trimBlanks(s.substr(0, colon)), mm = s.substr(colon + 1);
  if (!allDigits(hh) || !allDigits(mm) || hh.size() > 2 || mm.size() != 2) return std::nullopt;
  const int hours = toInt(hh), minutes = toInt(mm);
  // 24:00 is accepted and stored as 0 minutes, the same as 0:00.
  if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0)) return std::nullopt;
  return static_cast<double>((hours % 24) * 60 + minutes);
}

std::optional<double> parseDate(std::string_view typed) { return parseDate(typed, today().year); }

std::string formatValue(const Picture& picture, double value) {
  switch (picture.kind) {
    case PictureKind::Digits: return formatDigits(value, picture.width);
    case PictureKind::Date: return formatDate(value, NoDate::Blank);
    case PictureKind::Time: {
      // A time out of the day's range shows as blanks of the picture width.
      if (!std::isfinite(value) || value < 0 || value >= 24 * 60) return formatText("", picture.width);
      const int minutes = static_cast<int>(value);
      return formatTime(minutes / 60, minutes % 60);
    }
    case PictureKind::Text: {
      // A number shown in a text picture is rounded and trimmed first, then cut or padded to the
      // width.
      const std::string digits = formatDigits(value, 19);
      return formatText(trimBlanks(digits), picture.width);
    }
    case PictureKind::None: return {};
  }
  return {};
}

bool pictureAccepts(const Picture& picture, unsigned char ch) {
  switch (picture.kind) {
    // Digits fields take digits and blanks only; signs and decimal points are refused.
    case PictureKind::Digits: return isDigit(static_cast<char>(ch)) || ch == ' ';
    case PictureKind::Date: return isDigit(static_cast<char>(ch)) || ch == ' ' || ch == '/' || ch == '-' || ch == '.';
    case PictureKind::Time: return isDigit(static_cast<char>(ch)) || ch == ' ' || ch == ':';
    case PictureKind::Text: return ch >= 32;
    case PictureKind::None: return false;
  }
  return false;
}

}  // namespace dw
