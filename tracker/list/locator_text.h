#pragma once
#include <string_view>

// How a list's locator turns the characters typed so far into a key value.
namespace dw {

// A date locator (mm/dd/yy). The list moves towards the date as the user
// types (m/d/yy, mm/dd/yy or mmddyy, "/", "-" or "." between the parts):
//
//   - a text that is already a whole date is that date (four-digit years
//     included: "12011990", "1/1/1990");
//   - a month or day not typed yet, or typed in part, takes its lowest value
//     still reachable: day 1, month 1; "1" is January (it may become 10, 11
//     or 12 later), a day "0" is the 1st;
//   - a year not typed yet, or typed in part, is this year when the text can
//     still become it, else the first later year it can become, else the
//     first earlier one (two-digit years through the window of
//     common/picture.h; a third digit starts a four-digit year);
//   - the combination must be a real date: "2/29/" is the next 29 February.
//
// In 2025 (window 1945..2044): "1" -> 1/1/2025, "12/" -> 12/1/2025,
// "12/01/9" -> 12/1/1990, "2/29/" -> 2/29/2028. Once the text is a whole
// date the list stands on it. A text that can no longer become a date
// ("13", "2/30", a letter) is day 0: the start of the list. A blank text is
// day 0 too.
double locatorDate(std::string_view typed, int todayYear);
// The same around the year of the program's clock.
double locatorDate(std::string_view typed);

// A text locator on a numeric key field (the DOC number): the value of the
// digits at the start of the text (after leading blanks), 0 when there are
// none: "12" -> 12, "7a" -> 7, "x" -> 0.
double locatorNumber(std::string_view typed);

}  // namespace dw
