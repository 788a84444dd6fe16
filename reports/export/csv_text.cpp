/*
 * Helpers that turn stored values into CSV text. appendRow joins cells with commas and ends each
 * row with CRLF, quoting a cell only when it needs it. textField turns a blank-padded CP437 field
 * into UTF-8. dateField and numberField format doubles, and spreadsheetSafe puts a quote mark in
 * front of text that would start a formula.
 */
#include "reports/export/csv_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/date.h"
#include "platform/term/cp437.h"

namespace dw::csv {

void appendRow(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& f = fields[i];
    // A cell holding a comma, quote, CR or LF is wrapped in quotes with inner quotes doubled: a"b
    // becomes "a""b".
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

std::string textField(std::string_view cp437) {
  while (!cp437.empty() && cp437.back() == ' ') cp437.remove_suffix(1);
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // Printable ASCII is copied as is, and CR and LF are kept. Control bytes, 0x7F and bytes 0x80
    // and above go through cp437Utf8.
    if (byte < 0x80 && byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (byte == '\r' || byte == '\n') {
      out += c;
    } else {
      out += term::cp437Utf8(byte);
    }
  }
  return out;
}

std::string dateField(double dayNumber) {
  // A zero day number gives an empty cell.
  if (dayNumber == 0) return {};
  // Fractions, infinities, NaN and values beyond ±3e6 are written as plain numbers, as are years
  // outside 1..9999 below.
  if (!std::isfinite(dayNumber) || dayNumber != std::floor(dayNumber) || std::fabs(dayNumber) > 3.0e6)
    return numberField(dayNumber);
  const CivilDate d = civilDate(static_cast<std::int32_t>(dayNumber));
  if (d.year < 1 || d.year > 9999) return numberField(dayNumber);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::string spreadsheetSafe(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
    text.insert(text.begin(), '\'');
  return text;
}

std::string numberField(double value) {
  if (value == 0) return "0";  // also -0: no spreadsheet wants "-0"
  // Fixed notation, shortest digits that read back the same: the largest
  // double takes 309 digits, the smallest 1074 after the point.
  char buf[1100];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  // If to_chars fails, the cell is empty.
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace dw::csv
