#pragma once
#include <string>
#include <string_view>
#include <vector>

// The pieces of a CSV file as spreadsheets and scripts read it (RFC 4180):
// fields separated by commas, a field quoted when it holds a comma, a quote
// or a line break (quotes inside doubled), every row ended by CR LF. And the
// record values as text for it: code page 437 to UTF-8, day numbers to
// ISO 8601 dates, REALs as plain decimal numbers, and text kept from being
// read as a formula.
namespace dw::csv {

// Appends one row of fields (already UTF-8) and its CR LF.
void appendRow(std::string& out, const std::vector<std::string>& fields);

// Stored code page 437 text as UTF-8, without its trailing blanks. CR and LF
// stay line breaks (the memo's CR LF); every other byte becomes the
// character code page 437 shows for it.
std::string textField(std::string_view cp437);

// A text cell a spreadsheet would take for a formula (one that begins with
// "=", "+", "-", "@", a tab or a carriage return) with a "'" put in front, so
// that it is shown as the text it is and never run; other text unchanged.
std::string spreadsheetSafe(std::string text);

// YYYY-MM-DD for a day number; "" for 0 (no date). A value that is not a
// whole day number is written as a number, so nothing stored is lost.
std::string dateField(double dayNumber);

// The shortest plain decimal that reads back as the same double: "12",
// "1.5", "-3", "900000" (never an exponent).
std::string numberField(double value);

}  // namespace dw::csv
