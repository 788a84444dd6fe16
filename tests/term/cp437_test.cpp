/*
 * Checks the code page 437 tables the terminal harness relies on: every byte except 0 has a
 * distinct glyph, each glyph maps back to its byte, a sample of glyphs is as expected, and each
 * byte's UTF-8 form is one printable character one column wide.
 */
#include "platform/term/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>

namespace dw::term {
namespace {

TEST(Cp437, EveryByteButNulHasAGlyphOfItsOwn) {
  std::set<char32_t> glyphs;
  // 255 distinct glyphs for bytes 1..255 proves no two bytes share a glyph.
  for (int b = 1; b < 256; ++b) glyphs.insert(cp437ToUnicode(static_cast<std::uint8_t>(b)));
  EXPECT_EQ(glyphs.size(), 255u);
  EXPECT_EQ(cp437ToUnicode(0x00), U' ');
}

TEST(Cp437, GlyphsMapBackToTheirBytes) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<std::uint8_t>(b))), b) << "byte " << b;
  }
  EXPECT_EQ(unicodeToCp437(U' '), 0x20);
  // Code points outside the table, controls among them, map to -1.
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), -1);  // euro sign: not in the code page
  EXPECT_EQ(unicodeToCp437(0x01), -1);       // a control character is no glyph
  EXPECT_EQ(unicodeToCp437(0x00), -1);
  EXPECT_EQ(unicodeToCp437(0x10FFFF), -1);
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<std::uint8_t, char32_t> known[] = {
      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x1A, U'\u2192'}, {0x41, U'A'},
      {0x7F, U'\u2302'}, {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : known) EXPECT_EQ(cp437ToUnicode(byte), glyph) << int(byte);
}

TEST(Cp437, Utf8IsTheGlyphOneColumnWideWithNoControlBytes) {
  // mbrtowc and wcwidth decode UTF-8 only under a UTF-8 locale.
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const std::string_view utf8 = cp437Utf8(static_cast<std::uint8_t>(b));
    for (char c : utf8) {
      const auto u = static_cast<unsigned char>(c);
      // No byte of the encoding may be a C0 control or DEL, so the terminal prints the glyph
      // instead of acting on it.
      EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "byte " << b;
    }
    std::mbstate_t state{};
    wchar_t wc = 0;
    const std::size_t used = std::mbrtowc(&wc, utf8.data(), utf8.size(), &state);
    EXPECT_EQ(used, utf8.size()) << "byte " << b;
    EXPECT_EQ(static_cast<char32_t>(wc), cp437ToUnicode(static_cast<std::uint8_t>(b)));
    // One column each, so that a row of cells stays aligned with the screen model.
    EXPECT_EQ(wcwidth(wc), 1) << "byte " << b;
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace dw::term
