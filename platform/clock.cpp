/*
 * now() returns the host's local date and time from gettimeofday and localtime_r, unless
 * setClockSource has installed a function; that function then answers every call until an empty
 * one is set.
 */
#include "platform/clock.h"

#include <ctime>
#include <sys/time.h>
#include <utility>

namespace dw {
namespace {

std::function<DateTime()>& source() {
  static std::function<DateTime()> s;
  return s;
}

DateTime hostNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::time_t secs = tv.tv_sec;
  std::tm local{};
  DateTime t;
  // When localtime_r fails, the default DateTime, 1 January 1970 at midnight, is returned.
  if (!localtime_r(&secs, &local)) return t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second is still the same minute
  t.centisecond = static_cast<int>(tv.tv_usec / 10000);
  return t;
}

}  // namespace

DateTime now() { return source() ? source()() : hostNow(); }

void setClockSource(std::function<DateTime()> s) { source() = std::move(s); }

}  // namespace dw
