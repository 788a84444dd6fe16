#pragma once
#include <string>

#include "common/picture.h"

// The text of an entry field while it is edited: exactly `width` characters
// and a cursor from 0 (first character) to width (after the last one).
//
// Keys: Left, Right, Home, End (after the last non-blank), Backspace, Del and
// the characters the picture takes. Typing past the width, or inserting when
// the last character is not blank, is refused: there is no advance to the
// next field. With `fresh` set (a number or date field just entered), the
// first character typed replaces the whole text, so typing a new value needs
// no deleting first; any other key clears it.
namespace dw {

class EntryBuffer {
 public:
  enum class Result { Changed, Moved, Refused, NotMine };

  void reset(std::string_view text, int width);
  const std::string& text() const { return text_; }
  int width() const { return static_cast<int>(text_.size()); }
  int cursor() const { return cursor_; }
  void setCursor(int pos);

  void setFresh(bool on) { fresh_ = on; }
  bool fresh() const { return fresh_; }

  // `capitals` turns typed a-z into A-Z; `insert` is the insert/overwrite mode.
  Result handleKey(int code, const Picture& picture, bool capitals, bool insert);

  // The blanks at the start go, the text moves left and is padded at the end.
  void removeLeadingBlanks();

 private:
  Result type(unsigned char ch, bool insert);
  Result erase(int pos);

  std::string text_;
  int cursor_ = 0;
  bool fresh_ = false;
};

}  // namespace dw
