// Arbitrary text typed into number, date and time inputs: reading it back
// through the pictures never crashes, and whatever reads as a date or number
// shows again as text that reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/picture.h"
#include "common/runtime/entry_buffer.h"
#include "platform/date.h"
#include "platform/keys.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void readBack(std::string_view typed, int todayYear) {
  if (auto day = dw::parseDate(typed, todayYear)) {
    check(*day == 0 || dw::isDateDay(*day));
    if (*day != 0) {
      const std::string shown = dw::formatDate(*day);
      check(shown.size() == 8);
      // The two-digit year shown reads back within the same window.
      const auto again = dw::parseDate(shown, todayYear);
      const dw::CivilDate d = dw::civilDate(static_cast<std::int32_t>(*day));
      if (d.year >= todayYear - 80 && d.year <= todayYear + 19) check(again && *again == *day);
    }
  }
  if (auto n = dw::parseDigits(typed)) {
    check(*n >= 0);
    const std::string shown = dw::formatDigits(*n, 20);
    if (*n < 1e15) check(dw::parseDigits(shown) == *n);
  }
  if (auto t = dw::parseTime(typed)) check(*t >= 0 && *t < 24 * 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes pick "today's" year for the century window.
  const int todayYear = 1900 + (data[0] | (data[1] << 8)) % 200;
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  readBack(text, todayYear);

  // The same bytes as keys typed into an 8-column date input.
  dw::EntryBuffer entry;
  entry.reset("", 8);
  entry.setFresh(true);
  for (unsigned char c : text) {
    const int code = c < 16 ? 256 + c : c;  // low bytes stand for the editing keys
    entry.handleKey(code, dw::Picture::date(), false, (c & 1) != 0);
    check(entry.width() == 8 && entry.cursor() >= 0 && entry.cursor() <= 8);
  }
  readBack(entry.text(), todayYear);
  return 0;
}
