/*
 * Builds a band's bytes by appending text, blanks and control characters while tracking the
 * current column and the line-feed count. Slots reserve runs of blanks whose byte offsets are
 * remembered, and the fill methods later overwrite those runs in place, so filling never changes
 * the band's length or its line count.
 */
#include "reports/writer/band.h"

#include <cassert>

#include "common/picture.h"

namespace dw {

Band& Band::text(std::string_view s) {
  bytes_ += s;
  column_ += static_cast<int>(s.size());
  return *this;
}

Band& Band::blanks(int n) {
  if (n > 0) {
    bytes_.append(static_cast<std::size_t>(n), ' ');
    column_ += n;
  }
  return *this;
}

Band& Band::at(int col) {
  // With assertions off, a column already passed gives blanks a negative count, which adds
  // nothing.
  assert(col >= column_ && "band text runs past the column asked for");
  return blanks(col - column_);
}

Band& Band::slot(int width) {
  slots_.push_back({bytes_.size(), width});
  return blanks(width);
}

Band& Band::control(char c) {
  bytes_ += c;
  // Only line feeds count as page lines; a form feed changes neither the count nor the column.
  if (c == '\n') ++lines_;
  if (c == '\r') column_ = 1;
  return *this;
}

// The cell is always exactly the slot's width. When the text is too long, right-aligned keeps its
// last characters and left-aligned its first: width 5 with "1234567" gives "34567" or "12345".
void Band::put(int i, std::string_view formatted, bool rightAligned) {
  const Slot& s = slots_.at(static_cast<std::size_t>(i));
  const auto width = static_cast<std::size_t>(s.width);
  std::string cell(width, ' ');
  const std::size_t n = std::min(formatted.size(), width);
  if (rightAligned)
    cell.replace(width - n, n, formatted.substr(formatted.size() - n));
  else
    cell.replace(0, n, formatted.substr(0, n));
  bytes_.replace(s.offset, width, cell);
}

void Band::fill(int i, std::string_view text) { put(i, text, false); }

void Band::fillDigits(int i, double value) { put(i, formatDigits(value, slotWidth(i)), true); }

void Band::fillDate(int i, double dayNumber) { put(i, formatDate(dayNumber, NoDate::Slashes), true); }

void Band::fillTime(int i, const DateTime& t) { put(i, formatTime(t.hour, t.minute), true); }

bool Band::digitsValue(int i, double& value) const {
  const Slot& s = slots_.at(static_cast<std::size_t>(i));
  auto v = parseDigits(std::string_view(bytes_).substr(s.offset, static_cast<std::size_t>(s.width)));
  if (!v) return false;
  value = *v;
  return true;
}

}  // namespace dw
