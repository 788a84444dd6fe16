/*
 * Checks the bytes that ScreenWriter::frame, appendSgr and tooSmallScreen produce, mostly by
 * feeding them to libvterm in-process and reading back each cell, the cursor position and the
 * cursor visibility. The writer remembers what it last sent, so each frame emits only the cells
 * and cursor state that differ, and invalidate() forces a full repaint. Colours can be sent as the
 * 16-colour palette, as 256-colour indexes or as 24-bit values, chosen with setColourDepth. In a
 * cell attribute the low nibble is the foreground, bits 4 to 6 are the background and bit 7 is
 * blink; red and blue are swapped on the way to ANSI colours.
 */
#include "platform/term/screen_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/term/cp437.h"
#include "platform/term/sgr.h"
#include "platform/term/terminal_sequences.h"

namespace dw::term {
namespace {

TEST(Sgr, FullSequenceWithRedAndBlueSwapped) {
  // Worked example: 0x4E has foreground 14, which swaps to ANSI 11 and is bright, giving 93, and
  // background 4, which swaps to ANSI red 1, giving 41. A set top bit, as in 0x81, appends ;5 for
  // blink.
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x1F, "\x1b[0;97;44m"},    // white on blue
      {0x70, "\x1b[0;30;47m"},    // black on light grey
      {0x04, "\x1b[0;31;40m"},    // red
      {0x01, "\x1b[0;34;40m"},    // blue
      {0x0C, "\x1b[0;91;40m"},    // light red
      {0x09, "\x1b[0;94;40m"},    // light blue
      {0x4E, "\x1b[0;93;41m"},    // yellow on red
      {0x36, "\x1b[0;33;46m"},    // brown on cyan
      {0x81, "\x1b[0;34;40;5m"},  // blinking blue
      {0xFF, "\x1b[0;97;47;5m"},
  };
  for (const auto& [attribute, expected] : cases) {
    std::string out;
    appendSgr(out, attribute);
    EXPECT_EQ(out, expected) << "attribute " << int(attribute);
  }
}

TEST(Sgr, VgaValuesAs256AndDirectColour) {
  // Direct sends the VGA RGB values themselves, for example blue background 0;0;170 for 0x1F.
  // Indexed256 sends the nearest 256-colour entry, and greys use the grey ramp.
  const std::tuple<std::uint8_t, ColourDepth, const char*> cases[] = {
      {0x1F, ColourDepth::Direct, "\x1b[0;38;2;255;255;255;48;2;0;0;170m"},
      {0x3B, ColourDepth::Direct, "\x1b[0;38;2;85;255;255;48;2;0;170;170m"},   // light cyan on cyan
      {0x86, ColourDepth::Direct, "\x1b[0;38;2;170;85;0;48;2;0;0;0;5m"},        // blinking brown
      {0x1F, ColourDepth::Indexed256, "\x1b[0;38;5;231;48;5;19m"},
      {0x78, ColourDepth::Indexed256, "\x1b[0;38;5;240;48;5;248m"},  // dark grey on light grey: the grey ramp
      {0x46, ColourDepth::Indexed256, "\x1b[0;38;5;130;48;5;124m"},  // brown on red
      {0x0B, ColourDepth::Indexed256, "\x1b[0;38;5;87;48;5;16m"},
      {0x8E, ColourDepth::Indexed256, "\x1b[0;38;5;227;48;5;16;5m"},
  };
  for (const auto& [attribute, depth, expected] : cases) {
    std::string out;
    appendSgr(out, attribute, depth);
    EXPECT_EQ(out, expected) << "attribute " << int(attribute);
  }
}

// The ANSI colour that shows each PC colour (PC blue 1 is ANSI blue 4, ...).
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The writer's output fed to libvterm in-process.
class WriterThroughVterm : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen is kRows by kCols. UTF-8 is turned on so that glyphs encoded as UTF-8 decode as
    // characters.
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // libvterm ignores alternate-screen switches unless this is enabled, so any such switch in the
    // output takes effect here.
    vterm_screen_enable_altscreen(screen_, 1);
    // Only the settermprop slot is set. It records cursor visibility, and returning 1 tells
    // libvterm the property was handled.
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr,
        [](VTermProp prop, VTermValue* value, void* user) {
          if (prop == VTERM_PROP_CURSORVISIBLE) {
            static_cast<WriterThroughVterm*>(user)->cursorVisible_ = value->boolean;
          }
          return 1;
        },
        nullptr, nullptr, nullptr, nullptr};
    // this is passed as user data so the capture-less lambda can reach cursorVisible_.
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
    // Tests start from the terminal state that seq::start() sets up.
    feed(seq::start());
  }
  void TearDown() override { vterm_free(vt_); }

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Every cell as the model says: glyph, colours after the red-blue swap, blink.
  void expectShows(const Grid& grid) {
    // Every mismatch counts, but only the first five are reported, so one wrong colour rule
    // doesn't flood the log.
    int mismatches = 0;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        const Cell& want = grid.at(row, col);
        // Cells read back as indexed colours here. kAnsiOfPc turns the model's PC colour into the
        // ANSI index it must show, and the background uses only 3 bits because bit 7 is blink.
        const bool ok = c.chars[0] == cp437ToUnicode(want.ch) && VTERM_COLOR_IS_INDEXED(&c.fg) &&
                        VTERM_COLOR_IS_INDEXED(&c.bg) &&
                        c.fg.indexed.idx == kAnsiOfPc[want.attr & 0x0F] &&
                        c.bg.indexed.idx == kAnsiOfPc[(want.attr >> 4) & 0x07] &&
                        bool(c.attrs.blink) == bool(want.attr & 0x80);
        if (!ok && ++mismatches <= 5) {
          ADD_FAILURE() << "cell " << row << "," << col << ": shows U+" << std::hex << c.chars[0]
                        << " fg " << std::dec << int(c.fg.indexed.idx) << " bg "
                        << int(c.bg.indexed.idx) << " blink " << c.attrs.blink << ", model has byte "
                        << int(want.ch) << " attribute " << int(want.attr);
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }

  VTermPos cursor() {
    VTermPos pos{};
    // libvterm positions are 0-based, while frame() cursor positions are 1-based.
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  static Grid everyGlyphAndAttribute() {
    Grid g;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        const int i = (row - 1) * kCols + (col - 1);
        // i % 256 cycles through every byte value as a glyph, and (i*7+row) % 256 mixes the
        // attributes. For example, row 1 col 1 gives byte 0 with attribute 1, and row 1 col 2
        // gives byte 1 with attribute 8.
        g.at(row, col) = {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>((i * 7 + row) % 256)};
      }
    }
    return g;
  }

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  // Persists across frame calls within a test, so later frames are diffs against earlier ones.
  ScreenWriter writer_;
};

TEST_F(WriterThroughVterm, EveryCellShowsItsGlyphColoursAndBlink) {
  Grid g = everyGlyphAndAttribute();
  feed(writer_.frame(g, {}));
  expectShows(g);
  // Changes scattered over the screen, the last cell included.
  for (auto [row, col] : {std::pair{1, 1}, {7, 40}, {7, 41}, {12, 80}, {25, 1}, {25, 80}}) {
    // Setting 0x80 makes every changed cell blink too, so the blink attribute is checked on the
    // diff path.
    g.at(row, col) = {static_cast<std::uint8_t>(row * col), static_cast<std::uint8_t>(0x80 | (row + col))};
  }
  feed(writer_.frame(g, {}));
  expectShows(g);
}

// xterm's 256-colour entries 16..255: a cube with levels 0, 95, 135, ...,
// 255, then 24 greys from 8 in steps of 10.
std::uint8_t xtermLevel(int index, int channel) {
  // Entries 232 to 255 are greys: 232 gives 8 and 255 gives 238.
  if (index >= 232) return static_cast<std::uint8_t>(8 + 10 * (index - 232));
  // index-16 is read as three base-6 digits, red first. For example, 231 gives 215, which is
  // 5,5,5, so each channel is 55+40*5=255; 19 gives 0,0,3, so blue is 175.
  const int digit = channel == 0 ? (index - 16) / 36 : channel == 1 ? (index - 16) / 6 % 6 : (index - 16) % 6;
  return static_cast<std::uint8_t>(digit == 0 ? 0 : 55 + 40 * digit);
}

// In 24-bit colour every cell shows the VGA value of its colours exactly; in
// 256 colours the nearest entry, within a tenth of the full scale.
TEST_F(WriterThroughVterm, VgaColoursIn24BitAnd256Colours) {
  const Grid g = everyGlyphAndAttribute();
  // 24-bit output must match exactly, while 256-colour output may be off by up to 10 per channel.
  for (const auto& [depth, tolerance] : {std::pair{ColourDepth::Direct, 0}, {ColourDepth::Indexed256, 10}}) {
    writer_.setColourDepth(depth);
    feed(writer_.frame(g, {}));
    int mismatches = 0;
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kCols; ++col) {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
        const Cell& want = g.at(row, col);
        // Direct output must arrive as RGB, and 256-colour output as an index of 16 or above, not
        // as a base palette colour.
        const bool sentAsItShould = depth == ColourDepth::Direct ? VTERM_COLOR_IS_RGB(&c.fg) && VTERM_COLOR_IS_RGB(&c.bg)
                                                                 : VTERM_COLOR_IS_INDEXED(&c.fg) && c.fg.indexed.idx >= 16;
        // libvterm's own cube differs from xterm's; 256-colour entries are
        // read as xterm (and every terminal copying it) shows them.
        for (VTermColor* colour : {&c.fg, &c.bg}) {
          // Indexed entries of 16 and above are rewritten as RGB from xtermLevel before the
          // comparison.
          if (VTERM_COLOR_IS_INDEXED(colour) && colour->indexed.idx >= 16) {
            vterm_color_rgb(colour, xtermLevel(colour->indexed.idx, 0), xtermLevel(colour->indexed.idx, 1),
                            xtermLevel(colour->indexed.idx, 2));
          }
          // Colours still indexed below 16 are converted with libvterm's palette; RGB colours are
          // left as they are.
          vterm_screen_convert_color_to_rgb(screen_, colour);
        }
        // A structured binding can't be captured directly in C++17, so tolerance is copied in by
        // an init-capture.
        auto near = [&, tolerance = tolerance](const VTermColor& shown, Rgb vga) {
          return std::abs(shown.rgb.red - vga.r) <= tolerance && std::abs(shown.rgb.green - vga.g) <= tolerance &&
                 std::abs(shown.rgb.blue - vga.b) <= tolerance;
        };
        const bool ok = sentAsItShould && near(c.fg, kVgaColours[want.attr & 0x0F]) &&
                        near(c.bg, kVgaColours[(want.attr >> 4) & 0x07]) &&
                        bool(c.attrs.blink) == bool(want.attr & 0x80) && c.chars[0] == cp437ToUnicode(want.ch);
        if (!ok && ++mismatches <= 3) {
          ADD_FAILURE() << "cell " << row << "," << col << " attribute " << int(want.attr) << " shows "
                        << int(c.fg.rgb.red) << "," << int(c.fg.rgb.green) << "," << int(c.fg.rgb.blue) << " on "
                        << int(c.bg.rgb.red) << "," << int(c.bg.rgb.green) << "," << int(c.bg.rgb.blue);
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(WriterThroughVterm, OutputNeverHoldsRawControlBytes) {
  // A visible cursor at 3,4 adds cursor sequences to the check. Allowed bytes are ESC and anything
  // from 0x20 up except 0x7F, which lets UTF-8 bytes through.
  const std::string bytes = writer_.frame(everyGlyphAndAttribute(), {true, 3, 4});
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    ASSERT_TRUE((b >= 0x20 && b != 0x7F) || b == 0x1B) << "byte " << int(b) << " at " << i;
  }
}

TEST_F(WriterThroughVterm, SendsOnlyWhatChanged) {
  Grid g;
  feed(writer_.frame(g, {}));
  // After a frame is sent, the same grid and cursor produce no bytes at all.
  EXPECT_EQ(writer_.frame(g, {}), "");

  g.at(10, 20) = {'X', 0x1F};
  // One changed cell costs a cursor move, a full SGR and the glyph.
  EXPECT_EQ(writer_.frame(g, {}), "\x1b[10;20H\x1b[0;97;44mX");

  // A run: one cursor move; an SGR only where the attribute changes.
  g.at(3, 5) = {0xC9, 0x1F};
  g.at(3, 6) = {0xCD, 0x1F};
  g.at(3, 7) = {'a', 0x4E};
  // Adjacent cells share one cursor move. The two box-drawing glyphs go out as UTF-8 with no SGR
  // between them, since their attribute is the same.
  EXPECT_EQ(writer_.frame(g, {}), "\x1b[3;5H\x1b[0;97;44m\xe2\x95\x94\xe2\x95\x90\x1b[0;93;41m" "a");

  // Two runs on one row.
  g.at(4, 1) = {'1', 0x07};
  g.at(4, 80) = {'2', 0x07};
  // The gap between columns 1 and 80 forces a second cursor move, and the SGR is sent again after
  // it even though the attribute is unchanged.
  EXPECT_EQ(writer_.frame(g, {}), "\x1b[4;1H\x1b[0;37;40m" "1\x1b[4;80H\x1b[0;37;40m" "2");
  // Keeps libvterm in step with what the writer has recorded as sent.
  feed(writer_.frame(g, {}));
}

TEST_F(WriterThroughVterm, CursorPlacedShownAndHidden) {
  Grid g;
  feed(writer_.frame(g, {}));
  // Asserting the cursor is hidden after the first frame shows the cursor option's default state
  // produces a hide.
  EXPECT_FALSE(cursorVisible_);

  feed(writer_.frame(g, {true, 12, 34}));
  EXPECT_TRUE(cursorVisible_);
  EXPECT_EQ(cursor().row, 11);
  EXPECT_EQ(cursor().col, 33);

  // Only the cursor moved, so the frame is just the move.
  EXPECT_EQ(writer_.frame(g, {true, 13, 35}), "\x1b[13;35H");
  EXPECT_EQ(writer_.frame(g, {true, 13, 35}), "");

  // Drawing moves the terminal's cursor, so it is put back.
  g.at(1, 1) = {'Z', 0x07};
  // Painting Z moves the terminal's cursor. The frame must end by moving it back to 13,35, which
  // libvterm reports as 12,34.
  const std::string bytes = writer_.frame(g, {true, 13, 35});
  feed(bytes);
  EXPECT_EQ(cursor().row, 12);
  EXPECT_EQ(cursor().col, 34);

  const std::string hide = writer_.frame(g, {false, 13, 35});
  // Hiding an unmoved cursor sends only the hide sequence, with no move.
  EXPECT_EQ(hide, "\x1b[?25l");
  feed(hide);
  EXPECT_FALSE(cursorVisible_);
}

TEST_F(WriterThroughVterm, InvalidateRepaintsEverything) {
  Grid g = everyGlyphAndAttribute();
  feed(writer_.frame(g, {}));
  // Writes behind the writer's back, so its record no longer matches the screen.
  feed("\x1b[2J\x1b[5;5Hgarbage");  // the terminal lost its contents
  writer_.invalidate();
  const std::string bytes = writer_.frame(g, {});
  // rfind with position 0 is a prefix test: the repaint must begin with a reset and a full clear.
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[2J", 0), 0u);
  feed(bytes);
  expectShows(g);
}

// The message shown in a terminal that is too small, as libvterm shows it.
std::string showTooSmall(int cols, int rows, std::vector<std::string>* lines = nullptr) {
  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const std::string bytes = tooSmallScreen(cols, rows);
  vterm_input_write(vt, bytes.data(), bytes.size());
  std::string text;
  for (int row = 0; row < rows; ++row) {
    char buf[512];
    // VTermRect takes start row, end row, start column, end column, so this reads the one row
    // across every column.
    const std::size_t n = vterm_screen_get_text(screen, buf, sizeof buf, VTermRect{row, row + 1, 0, cols});
    std::string line(buf, n);
    // An all-space row empties here: find_first_not_of gives npos, and erase(0, npos) removes
    // everything.
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty()) continue;
    if (lines) lines->push_back(line);
    if (!text.empty()) text += ' ';
    text += line;
  }
  vterm_free(vt);
  return text;
}

TEST(TooSmallScreen, CentredRequestWithTheSize) {
  EXPECT_EQ(showTooSmall(60, 20),
            "Deskwatch needs a terminal of at least 80 x 25; this one is 60 x 20. Enlarge it to go on, or press Ctrl-C to quit.");
  std::vector<std::string> lines;
  EXPECT_EQ(showTooSmall(20, 12, &lines),
            "Deskwatch needs a terminal of at least 80 x 25; this one is 20 x 12. Enlarge it to go on, or press Ctrl-C to quit.");
  // At 20 columns the message must wrap into more than four rows, none of them wider than the
  // screen.
  EXPECT_GT(lines.size(), 4u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 20u) << line;
  // Narrower than a word, shorter than the text: what fits, and no crash.
  EXPECT_FALSE(showTooSmall(5, 2).empty());
  // With no room at all, only a reset, a cursor hide and a clear are sent.
  EXPECT_EQ(tooSmallScreen(0, 0), "\x1b[0m\x1b[?25l\x1b[2J");
}

}  // namespace
}  // namespace dw::term
