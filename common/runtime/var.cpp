/*
 * Converts between a bound variable's stored form and text or numbers. Each method switches on the
 * kind, so an unbound variable reads as empty text or 0 and ignores writes.
 */
#include "common/runtime/var.h"

#include <algorithm>
#include <cmath>

#include "common/picture.h"

namespace dw {

std::string Var::text() const {
  switch (kind_) {
    case Kind::Text: return std::string(text_, static_cast<std::size_t>(width_));
    case Kind::Memo: return *memo_;
    case Kind::Number: {
      std::string digits = formatDigits(*number_, 19);
      // formatDigits pads the value to 19 columns, and the leading blanks are stripped here.
      return digits.substr(digits.find_first_not_of(' '));
    }
    case Kind::None: break;
  }
  return {};
}

void Var::setText(std::string_view s) {
  switch (kind_) {
    case Kind::Text: {
      // Longer text is cut and shorter text is padded with blanks. With width 5, "AB" is stored as
      // "AB   ".
      const std::size_t n = std::min(s.size(), static_cast<std::size_t>(width_));
      std::copy_n(s.data(), n, text_);
      std::fill(text_ + n, text_ + width_, ' ');
      break;
    }
    case Kind::Memo: memo_->assign(s); break;
    // Text that does not read as digits stores 0.
    case Kind::Number: *number_ = parseDigits(s).value_or(0.0); break;
    case Kind::None: break;
  }
}

double Var::number() const {
  switch (kind_) {
    case Kind::Number: return *number_;
    case Kind::Text: return parseDigits(text()).value_or(0.0);
    default: return 0.0;
  }
}

void Var::setNumber(double v) {
  if (kind_ == Kind::Number) {
    *number_ = v;
  } else if (kind_ == Kind::Text || kind_ == Kind::Memo) {
    std::string digits = formatDigits(v, 19);
    setText(digits.substr(digits.find_first_not_of(' ')));
  }
}

}  // namespace dw
