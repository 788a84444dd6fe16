#pragma once
#include <string_view>

// How a list's locator turns the characters typed so far into a key value.
namespace dw {

// A date locator (mm/dd/yy). The list moves towards the date as the user
// types (m/d/yy, mm/dd/yy or mmddyy, "/", "-" or "." between the parts):
//
//   - a text that is already a whole date is that date (four-digit years
//     included: "12011990", "1/1/1990");
//   - any other text is the earliest date it can still become: each part not
//     typed yet, or typed in part, takes every value still reachable ("1" as
//     a month may become 10, 11 or 12; a year "9" is 90..99 through the
//     two-digit-year window of common/picture.h; a third year digit starts a
//     four-digit year), and the earliest real date among them counts.
//
// So each character typed can only move the list forward, and never past the
// date the whole text names: typing 06/15/93 never passes 15 June 1993 on the
// way. In 2025 (window 1945..2044): "1" -> 1/1/1945, "12/01/9" -> 12/1/1990,
// "2/29/" -> 2/29/1948. The one way back is a year that grows past two
// digits into a four-digit year ("1/1/19" is 2019, "1/1/199" 1990). A text that can no longer become a date ("13",
// "2/30", a letter) is day 0: the start of the list. A blank text is day 0 too.
double locatorDate(std::string_view typed, int todayYear);
// The same around the year of the program's clock.
double locatorDate(std::string_view typed);

// A text locator on a numeric key field (the DOC number): the value of the
// digits at the start of the text (after leading blanks), 0 when there are
// none: "12" -> 12, "7a" -> 7, "x" -> 0.
double locatorNumber(std::string_view typed);

}  // namespace dw
