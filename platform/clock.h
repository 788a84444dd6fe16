#pragma once
#include <functional>

// The host's calendar date and time of day, local time. Everything that puts
// "today" or "now" into a file or on the screen asks here, so that tests can
// pin the clock to a chosen instant.
namespace dw {

struct DateTime {
  int year = 1970;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59
  int centisecond = 0;
  bool operator==(const DateTime&) const = default;
};

DateTime now();

// Replace the host clock (tests); an empty function puts the host clock back.
void setClockSource(std::function<DateTime()> source);

}  // namespace dw
