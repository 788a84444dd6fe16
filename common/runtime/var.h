#pragma once
#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

// The variable a field edits in place: a record member or a procedure's own
// value. A field never keeps a copy of its own; update() writes straight into
// the variable and display() reads it back.
//
//   number  a REAL (double)
//   text    a fixed, blank-padded array of code page 437 bytes: a STRING(n)
//           record member or a program value (anything holding its bytes in
//           a `bytes` array), a char array, anything with data() and size()
//   memo    a free-length std::string (the memo buffer)
namespace dw {

// A fixed-width text member: contiguous chars with a size that does not change.
template <class T>
concept FixedText = !std::same_as<std::remove_cv_t<T>, std::string> && requires(T& t) {
  { t.data() } -> std::convertible_to<char*>;
  { t.size() } -> std::convertible_to<std::size_t>;
};

// A fixed-width text that keeps its bytes in a `bytes` array member, as the
// record members and the program's message values do.
template <class T>
concept ByteArrayText = requires(T& t) {
  { t.bytes.data() } -> std::convertible_to<char*>;
  { t.bytes.size() } -> std::convertible_to<std::size_t>;
};

class Var {
 public:
  enum class Kind { None, Number, Text, Memo };

  Var() = default;
  Var(double& number) : kind_(Kind::Number), number_(&number) {}
  Var(char* text, int width) : kind_(Kind::Text), text_(text), width_(width < 0 ? 0 : width) {}
  template <std::size_t N>
  Var(char (&text)[N]) : Var(text, static_cast<int>(N)) {}
  template <FixedText T>
  Var(T& text) : Var(text.data(), static_cast<int>(text.size())) {}
  template <ByteArrayText T>
    requires(!FixedText<T>)
  Var(T& text) : Var(text.bytes.data(), static_cast<int>(text.bytes.size())) {}
  Var(std::string& memo) : kind_(Kind::Memo), memo_(&memo) {}

  Kind kind() const { return kind_; }
  bool bound() const { return kind_ != Kind::None; }
  // The width of a fixed text, 0 otherwise.
  int width() const { return width_; }

  // Text and memo variables: the stored bytes (a fixed text with its padding).
  // A number variable gives its value in digits.
  std::string text() const;
  // A fixed text is cut or blank-padded to its width; a memo takes the text
  // as it is; a number variable takes the value of the digits (0 if none).
  void setText(std::string_view s);

  // Number variables; a text variable reads as the value of its digits.
  double number() const;
  void setNumber(double v);

 private:
  Kind kind_ = Kind::None;
  double* number_ = nullptr;
  char* text_ = nullptr;
  int width_ = 0;
  std::string* memo_ = nullptr;
};

}  // namespace dw
