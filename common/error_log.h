#pragma once
#include <string>
#include <string_view>

#include "platform/clock.h"

// ERROR.LOG: one comma-separated line per unexpected error, appended by every
// running copy of both programs.
namespace dw {

inline constexpr const char* kErrorLogName = "ERROR.LOG";

// yy/mm/dd with leading zeros kept ("94/07/03").
std::string errorLogDate(const DateTime& when);
// hh:mm on the 24-hour clock with a blank for a leading zero of the hour
// (" 9:05", "14:30"). The first minute of the day, 0:00, is written "24:00";
// the minutes after it are " 0:01" to " 0:59".
std::string errorLogTime(const DateTime& when);

// The whole line, CR LF included: "date","time",code,"text","tag". The text is
// cut to 32 characters and the tag to 15; each quoted value loses its trailing
// blanks, and a double quote inside it becomes a blank. Control characters
// become blanks too, so an engine message can never split the line in two.
std::string errorLogLine(const DateTime& when, int code, std::string_view text, std::string_view tag);

// Append that line, stamped with now(), to ERROR.LOG in the current directory,
// creating the file when it is missing. Returns 0 or the failure's code.
int appendErrorLog(int code, std::string_view text, std::string_view tag);

}  // namespace dw
