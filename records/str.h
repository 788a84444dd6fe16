#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// STRING(n) of the records: exactly N code page 437 bytes, blank-filled on the
// right, no terminator. It lives inside record buffers, so it owns no heap
// memory and copies as plain bytes. Bytes compare unsigned (0x80..0xFF sort
// after the ASCII range), which is the order of the keys on disk.
namespace dw {

template <std::size_t N>
struct Str {
  static_assert(N > 0, "a STRING field has at least one byte");
  std::array<char, N> bytes;

  Str() { bytes.fill(' '); }
  Str(std::string_view text) { assign(text); }  // NOLINT: built from text is the common use
  Str(const char* text) { assign(text); }       // NOLINT
  Str& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  Str& operator=(const char* text) {
    assign(text);
    return *this;
  }

  static constexpr std::size_t size() { return N; }

  // The text cut to N bytes and blank-filled to N.
  void assign(std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    if (n > 0) std::memcpy(bytes.data(), text.data(), n);  // an empty view may have no data
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(n), bytes.end(), ' ');
  }
  void fill(char c) { bytes.fill(c); }

  std::string_view view() const { return {bytes.data(), N}; }
  std::string str() const { return std::string(bytes.data(), N); }
  // Without the trailing blanks.
  std::string_view trimmedView() const {
    std::size_t n = N;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return {bytes.data(), n};
  }
  std::string trimmed() const { return std::string(trimmedView()); }
  bool isBlank() const { return trimmedView().empty(); }

  char& operator[](std::size_t i) { return bytes[i]; }
  char operator[](std::size_t i) const { return bytes[i]; }
  unsigned char byteAt(std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }

  bool operator==(const Str& o) const { return std::memcmp(bytes.data(), o.bytes.data(), N) == 0; }
  // Equal to the text as it would be stored: "NO" equals a stored "NO ".
  bool operator==(std::string_view text) const { return *this == Str(text); }
  bool operator==(const char* text) const { return *this == Str(std::string_view(text)); }
  // Unsigned byte order, the order of the keys.
  int compare(const Str& o) const { return std::memcmp(bytes.data(), o.bytes.data(), N); }
  bool operator<(const Str& o) const { return compare(o) < 0; }
};

}  // namespace dw
