/*
 * Edits a fixed-width field text in place. reset fills it through formatText, and handleKey turns
 * each key into a cursor move, a typed character (type) or a deletion (erase). Every change keeps
 * the text's length equal to the width. The fresh flag lasts for one key only: handleKey clears it
 * first and restores it only for keys it does not handle.
 */
#include "common/runtime/entry_buffer.h"

#include <algorithm>

#include "platform/keys.h"

namespace dw {

// Fresh is cleared here, so a caller that wants it must set it after the reset.
void EntryBuffer::reset(std::string_view text, int width) {
  text_ = formatText(text, width);
  cursor_ = 0;
  fresh_ = false;
}

void EntryBuffer::setCursor(int pos) { cursor_ = std::clamp(pos, 0, width()); }

EntryBuffer::Result EntryBuffer::handleKey(int code, const Picture& picture, bool capitals, bool insert) {
  const bool fresh = fresh_;
  fresh_ = false;
  switch (code) {
    case key::Left:
      if (cursor_ == 0) return Result::Refused;
      --cursor_;
      return Result::Moved;
    case key::Right:
      if (cursor_ >= width()) return Result::Refused;
      ++cursor_;
      return Result::Moved;
    case key::Home:
      cursor_ = 0;
      return Result::Moved;
    case key::End: {
      std::size_t last = text_.find_last_not_of(' ');
      // After the last non-blank: "AB  " puts the cursor at 2, and an all-blank text puts it at 0.
      cursor_ = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
      return Result::Moved;
    }
    case key::Backspace:
      if (cursor_ == 0) return Result::Refused;
      --cursor_;
      return erase(cursor_);
    case key::Del:
      if (cursor_ >= width()) return Result::Refused;
      return erase(cursor_);
    default: break;
  }
  if (!key::isPrintable(code)) {
    fresh_ = fresh;  // a key that is not ours leaves the field as entered
    return Result::NotMine;
  }
  auto ch = static_cast<unsigned char>(code);
  if (capitals && ch >= 'a' && ch <= 'z') ch = static_cast<unsigned char>(ch - 'a' + 'A');
  if (!pictureAccepts(picture, ch)) return Result::Refused;
  if (fresh) {
    text_.assign(text_.size(), ' ');
    cursor_ = 0;
  }
  return type(ch, insert);
}

EntryBuffer::Result EntryBuffer::type(unsigned char ch, bool insert) {
  if (cursor_ >= width()) return Result::Refused;
  auto pos = static_cast<std::size_t>(cursor_);
  if (insert) {
    // Inserting drops the trailing blank so the width holds: "AB  " with the cursor at 1 and X
    // typed becomes "AXB ". A width of 0 is refused above, before back() is reached.
    if (text_.back() != ' ') return Result::Refused;
    text_.pop_back();
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(pos), static_cast<char>(ch));
  } else {
    text_[pos] = static_cast<char>(ch);
  }
  ++cursor_;
  return Result::Changed;
}

EntryBuffer::Result EntryBuffer::erase(int pos) {
  // The text closes up and a blank pads the end: erasing at 1 in "ABC " gives "AC  ".
  text_.erase(static_cast<std::size_t>(pos), 1);
  text_.push_back(' ');
  return Result::Changed;
}

void EntryBuffer::removeLeadingBlanks() {
  std::size_t first = text_.find_first_not_of(' ');
  if (first == 0 || first == std::string::npos) return;
  const std::size_t n = text_.size();
  text_.erase(0, first);
  text_.resize(n, ' ');
}

}  // namespace dw
