#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Code page 437 as the terminal shows it: every byte has a glyph, the control
// range included (a cell holding 0x01 is a smiling face, never a control
// character sent to the terminal).
namespace dw::term {

// The Unicode character shown for a cell byte. 0x00 shows as a space and 0xFF
// as a no-break space, so every glyph is one column wide.
char32_t cp437ToUnicode(std::uint8_t byte);

// The same glyph as UTF-8, ready to be written to the terminal.
std::string_view cp437Utf8(std::uint8_t byte);

// The byte whose glyph is `ch`, or -1 when code page 437 has no such glyph.
// Space maps to 0x20, never to 0x00.
int unicodeToCp437(char32_t ch);

// Appends `ch` encoded as UTF-8 (ch must be a Unicode scalar value).
void appendUtf8(std::string& out, char32_t ch);

}  // namespace dw::term
