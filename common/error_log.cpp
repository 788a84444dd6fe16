#include "common/error_log.h"

#include "platform/textfile.h"

namespace dw {
namespace {

// The last two digits of n; a leading zero is shown as `lead`.
std::string twoDigits(int n, char lead) {
  n = ((n % 100) + 100) % 100;
  std::string s;
  s += n >= 10 ? static_cast<char>('0' + n / 10) : lead;
  s += static_cast<char>('0' + n % 10);
  return s;
}

// One text field: cut, trailing blanks off, quotes and control bytes blanked,
// enclosed in double quotes.
std::string quoted(std::string_view value, std::size_t width) {
  std::string v(value.substr(0, width));
  std::size_t end = v.find_last_not_of(' ');
  v.resize(end == std::string::npos ? 0 : end + 1);
  for (char& c : v)
    if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return '"' + v + '"';
}

}  // namespace

std::string errorLogDate(const DateTime& when) {
  return twoDigits(when.year, '0') + '/' + twoDigits(when.month, '0') + '/' + twoDigits(when.day, '0');
}

std::string errorLogTime(const DateTime& when) {
  if (when.hour == 0 && when.minute == 0) return "24:00";
  return twoDigits(when.hour, ' ') + ':' + twoDigits(when.minute, '0');
}

std::string errorLogLine(const DateTime& when, int code, std::string_view text, std::string_view tag) {
  std::string line;
  line += quoted(errorLogDate(when), 8);
  line += ',';
  line += quoted(errorLogTime(when), 5);
  line += ',';
  line += std::to_string(code);
  line += ',';
  line += quoted(text, 32);
  line += ',';
  line += quoted(tag, 15);
  line += "\r\n";
  return line;
}

int appendErrorLog(int code, std::string_view text, std::string_view tag) {
  // Never through a link planted in the log's place.
  return appendSharedLine(kErrorLogName, errorLogLine(now(), code, text, tag), false);
}

}  // namespace dw
