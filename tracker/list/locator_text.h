#pragma once
#include <string_view>

// How a list's locator turns the characters typed so far into a key value.
namespace dw {

// A date locator (mm/dd/yy). The list moves towards the date as the user
// types, so every text is read as the EARLIEST date it can still become when
// the user goes on typing in the locator's own form (m/d/yy, mm/dd/yy or
// mmddyy, "/", "-" or "." between the parts):
//
//   - a text that is already a whole date is that date (four-digit years
//     included: "12011990", "1/1/1990");
//   - a month, day or year not typed yet takes its lowest reachable value:
//     day 1, month 1, and for the year the first year of the two-digit year
//     window (today - 80, see common/picture.h);
//   - a half-typed part takes the lowest value its completions reach: "1" is
//     January (it may become 10, 11 or 12 later), a day "0" is the 1st, a
//     year "9" is the first year of the window that ends in 90..99, a year of
//     three digits "199" starts a four-digit year (1990);
//   - the combination must be a real date: "2/29/" is 29 February of the
//     first leap year of the window.
//
// In 2025 (window 1945..2044): "1" -> 1/1/1945, "12/" -> 12/1/1945,
// "12/01/9" -> 12/1/1990, "12/01/90" -> 12/1/1990, "2/29/" -> 2/29/1948.
// So the value never passes the date the complete two-digit-year text names,
// and it only grows as characters are added. A text that can no longer
// become a date ("13", "2/30", a letter) is day 0: the start of the list. A
// blank text is day 0 too.
double locatorDate(std::string_view typed, int todayYear);
// The same around the year of the program's clock.
double locatorDate(std::string_view typed);

// A text locator on a numeric key field (the DOC number): the value of the
// digits at the start of the text (after leading blanks), 0 when there are
// none: "12" -> 12, "7a" -> 7, "x" -> 0.
double locatorNumber(std::string_view typed);

}  // namespace dw
