#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Display pictures: the one place where values become screen or report text
// and typed text becomes values again.
//
//   n digits    the whole value right-aligned in n columns, leading zeros
//               blank, zero shown as 0. A value that needs more than n
//               columns is shown as n asterisks: a cut number would show a
//               wrong value that looks right.
//   n chars     the text cut or blank-padded to n columns.
//   date        mm/dd/yy in 8 columns, the month's leading zero shown as a
//               blank, day and year always two digits (3 July 1994 is
//               " 7/03/94"). A day number that is no date (0 among them)
//               shows as blanks in entry fields and as "  /  /  " in lists
//               and reports.
//   time        hh:mm in 5 columns, 24-hour clock, the hour's leading zero
//               shown as a blank; the first minute after midnight is 24:00.
//   count       up to 9 digits grouped by commas (1,234,567), right-aligned
//               in 11 columns.
//
// Typed dates: m/d/yy, mm/dd/yy, mmddyy, or any of them with a four-digit
// year (m/d/yyyy, mmddyyyy); "-" and "." separate as well as "/". Surrounding
// blanks are ignored and a blank text is the date 0. A two-digit year is read
// in a sliding window of a hundred years around today: it becomes the year
// with those last two digits within [today - 80, today + 19]. In 2025 "45"
// means 1945 and "44" means 2044. Days that do not exist (02/31/94) and days
// outside the range of dates are refused.
namespace dw {

enum class PictureKind : std::uint8_t { None, Text, Digits, Date, Time };

struct Picture {
  PictureKind kind = PictureKind::None;
  int width = 0;

  static constexpr Picture text(int n) { return {PictureKind::Text, n}; }
  static constexpr Picture digits(int n) { return {PictureKind::Digits, n}; }
  static constexpr Picture date() { return {PictureKind::Date, 8}; }
  static constexpr Picture time() { return {PictureKind::Time, 5}; }

  bool numeric() const { return kind == PictureKind::Digits || kind == PictureKind::Date; }
  bool operator==(const Picture&) const = default;
};

// How a day number that is no date looks.
enum class NoDate : std::uint8_t { Blank, Slashes };

std::string formatText(std::string_view text, int width);
std::string formatDigits(double value, int width);
std::string formatDate(double dayNumber, NoDate noDate = NoDate::Slashes);
std::string formatTime(int hours, int minutes);
std::string formatCount(std::int64_t value);

// A number typed into an n-digits input: digits with blanks around them; a
// blank text is 0. Anything else is refused.
std::optional<double> parseDigits(std::string_view typed);

// A typed date as its day number (0 for a blank text), read with the century
// window around `todayYear`.
std::optional<double> parseDate(std::string_view typed, int todayYear);
// The same around the year of the local clock.
std::optional<double> parseDate(std::string_view typed);

// A typed time of day, h:mm or hh:mm on the 24-hour clock (24:00 is
// midnight), as minutes after midnight; a blank text is 0.
std::optional<double> parseTime(std::string_view typed);

// The two-digit year `yy` (0..99) in the century window around `todayYear`.
int expandYear(int yy, int todayYear);

// A value through a picture, for screens: dates that are no date show as
// blanks, as entry fields show them; a time is minutes after midnight.
std::string formatValue(const Picture& picture, double value);

// The characters an input with this picture takes as typed.
bool pictureAccepts(const Picture& picture, unsigned char ch);

}  // namespace dw
