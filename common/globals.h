#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Program-wide values shared by the lists and the forms.
namespace dw {

// A STRING(30): exactly 30 code page 437 bytes, blank-filled on the right.
struct MessageText {
  static constexpr std::size_t kSize = 30;
  std::array<char, kSize> bytes;

  MessageText() { bytes.fill(' '); }
  // Longer texts are cut to 30 bytes.
  MessageText& operator=(std::string_view text);
  // Contiguous bytes, so a form's message field can show it in place.
  char* data() { return bytes.data(); }
  const char* data() const { return bytes.data(); }
  static constexpr std::size_t size() { return kSize; }
  std::string_view view() const { return {bytes.data(), bytes.size()}; }
  // The text without its trailing blanks.
  std::string trimmed() const;
  bool operator==(const MessageText&) const = default;
};

// The current action: 0 done or nothing, 1 add, 2 change, 3 delete,
// 4 look-up (list) or show (form).
extern std::int16_t ACTION;
// The text a form shows centred on its message line.
extern MessageText MESSAGE_TEXT;

// Back to the values of a freshly started program (tests): ACTION 0, a blank
// MESSAGE_TEXT and no key aliases remembered by EXTRAKEYS_.
void resetCommonGlobals();

}  // namespace dw
