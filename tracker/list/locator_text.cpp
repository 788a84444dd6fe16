#include "tracker/list/locator_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/picture.h"
#include "platform/date.h"

namespace dw {
namespace {

constexpr std::string_view kSeparators = "/-.";
constexpr std::size_t kLocatorWidth = 8;  // mm/dd/yy

bool isSeparator(char c) { return kSeparators.find(c) != std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

int valueOf(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

// The values a month or day part can still take, ascending, within lo..hi.
//   closed: the part is ended (a separator follows, or the part is full);
//   standalone: an open one-digit part may stay one digit (a separator can
//   follow it), which it cannot in the form without separators.
std::vector<int> partValues(std::string_view digits, bool closed, bool standalone, int lo, int hi) {
  std::vector<int> out;
  auto keep = [&](int v) {
    if (v >= lo && v <= hi) out.push_back(v);
  };
  if (digits.empty()) {
    if (!closed)
      for (int v = lo; v <= hi; ++v) out.push_back(v);
    return out;
  }
  if (digits.size() > 2) return out;
  const int v = valueOf(digits);
  if (closed || digits.size() == 2) {
    keep(v);
  } else {
    if (standalone) keep(v);
    for (int d = 0; d <= 9; ++d) keep(v * 10 + d);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The years a year part can still name: two-digit years through the window,
// a third digit starts a four-digit year.
std::vector<int> yearValues(std::string_view digits, int todayYear) {
  std::vector<int> out;
  switch (digits.size()) {
    case 0:
      for (int yy = 0; yy <= 99; ++yy) out.push_back(expandYear(yy, todayYear));
      break;
    case 1:
      for (int d = 0; d <= 9; ++d) out.push_back(expandYear(valueOf(digits) * 10 + d, todayYear));
      break;
    case 2: out.push_back(expandYear(valueOf(digits), todayYear)); break;
    case 3:
      for (int d = 0; d <= 9; ++d) out.push_back(valueOf(digits) * 10 + d);
      break;
    case 4: out.push_back(valueOf(digits)); break;
    default: break;
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The earliest real date among the combinations (all ascending), 0 when
// there is none.
double lowestDate(const std::vector<int>& years, const std::vector<int>& months, const std::vector<int>& days) {
  for (int y : years)
    for (int m : months)
      for (int d : days) {
        if (!isValidDate(y, m, d)) continue;
        const std::int32_t n = dayNumber(y, m, d);
        if (n >= kFirstDateDay && n <= kLastDateDay) return static_cast<double>(n);
      }
  return 0;
}

}  // namespace

double locatorDate(std::string_view typed, int todayYear) {
  const std::string_view s = trimBlanks(typed);
  if (s.empty() || s.size() > kLocatorWidth) return 0;
  if (std::optional<double> whole = parseDate(s, todayYear)) return *whole;
  if (!std::all_of(s.begin(), s.end(), [](char c) { return isDigit(c) || isSeparator(c); })) return 0;

  std::vector<int> months, days, years;
  if (std::any_of(s.begin(), s.end(), isSeparator) || s.size() <= 2) {
    // m/d/yy: parts between separators; the last part may still grow.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size(); ++i)
      if (i == s.size() || isSeparator(s[i])) {
        parts.push_back(s.substr(start, i - start));
        start = i + 1;
      }
    if (parts.size() > 3) return 0;
    const std::size_t last = parts.size() - 1;
    months = partValues(parts[0], last > 0, true, 1, 12);
    days = parts.size() > 1 ? partValues(parts[1], last > 1, true, 1, 31) : partValues({}, false, true, 1, 31);
    years = yearValues(parts.size() > 2 ? parts[2] : std::string_view{}, todayYear);
    if (parts.size() > 2 && parts[2].size() > 4) return 0;
  } else {
    // mmddyy: two digits each for month and day, the rest is the year.
    const std::string_view mm = s.substr(0, 2), dd = s.substr(2, std::min<std::size_t>(2, s.size() - 2));
    months = partValues(mm, true, false, 1, 12);
    days = partValues(dd, dd.size() == 2, false, 1, 31);
    years = yearValues(s.size() > 4 ? s.substr(4) : std::string_view{}, todayYear);
  }
  return lowestDate(years, months, days);
}

double locatorDate(std::string_view typed) { return locatorDate(typed, today().year); }

double locatorNumber(std::string_view typed) {
  std::size_t i = 0;
  while (i < typed.size() && typed[i] == ' ') ++i;
  double v = 0;
  for (; i < typed.size() && isDigit(typed[i]); ++i) v = v * 10 + (typed[i] - '0');
  return v;
}

}  // namespace dw
