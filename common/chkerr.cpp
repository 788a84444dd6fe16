#include "common/chkerr.h"

#include <cstdio>
#include <string>

#include "common/cp437.h"
#include "common/dos_routines.h"
#include "common/error_log.h"
#include "common/screen.h"
#include "common/window.h"
#include "platform/error.h"

namespace dw {
namespace {

constexpr std::uint8_t kBox = 0x47;      // light grey on red
constexpr std::uint8_t kBanner = 0x30;   // black on cyan
constexpr std::uint8_t kPanel = 0x70;    // black on light grey
constexpr std::uint8_t kValue = 0x71;    // blue on light grey
constexpr std::uint8_t kMessage = 0x4E;  // yellow on red
constexpr std::uint8_t kShadow = 0x07;   // light grey on black

// STOP! in block letters: '#' full block, '^' upper half block.
constexpr const char* kStop[] = {
    "#####  ######  ######  ######   ##",
    "##       ##    ##  ##  ##  ##   ##",
    "#####    ##    ##  ##  ######   ##",
    "   ##    ##    ##  ##  ##       ^^",
    "#####    ##    ######  ##       ##",
};

std::string field(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

void drawErrorBox(Window& w, std::string_view text, std::string_view tag) {
  w.fill(1, 1, 22, 46, ' ', kBox);
  // The shadow darkens what lies beneath, one row down and two columns right.
  w.paint(2, 47, 22, 2, kShadow);
  w.paint(23, 3, 1, 44, kShadow);
  w.box(1, 1, 22, 46, Frame::Double, kBox);

  w.fill(3, 5, 7, 38, ' ', kBanner);
  for (int r = 0; r < 5; ++r) {
    std::string_view line = kStop[r];
    for (std::size_t c = 0; c < line.size(); ++c) {
      std::uint8_t ch = line[c] == '#' ? cp437::FullBlock : line[c] == '^' ? cp437::UpperHalfBlock : ' ';
      w.put(4 + r, 7 + static_cast<int>(c), ch, kBanner);
    }
  }

  w.text(11, 4, "An unexpected error has occurred.", kMessage);
  w.text(11, 39, "Write", kMessage);
  w.text(12, 4, "down the information", kMessage);
  w.text(12, 25, "contained", kMessage);
  w.text(12, 35, "in", kMessage);
  w.text(12, 38, "the", kMessage);
  w.text(13, 4, "box below and", kMessage);
  w.text(13, 18, "call", kMessage);
  w.text(13, 23, "your support", kMessage);
  w.text(13, 36, "person", kMessage);
  w.text(14, 4, "as soon", kMessage);
  w.text(14, 12, "as possible.", kMessage);

  w.fill(16, 7, 4, 34, ' ', kPanel);
  w.box(16, 7, 4, 34, Frame::Single, kPanel);
  w.text(17, 9, field(text, 30), kValue);
  w.text(18, 9, field(tag, 30), kValue);

  w.text(21, 9, "Press any key to exit to DOS", kBox);
  w.text(21, 37, "...", kBox);
}

ErrorReporter g_reporter = nullptr;

}  // namespace

void setErrorReporter(ErrorReporter reporter) { g_reporter = reporter; }

void CHKERR(std::string_view tag) {
  // Read once: the log file work below may leave its own error state.
  const int code = errorCode();
  if (code == 0) return;
  if (g_reporter) {
    g_reporter(code, errorText());
    GODOS(1);
  }
  const std::string text = errorText().substr(0, 32);
  const std::string location(tag.substr(0, 25));

  appendErrorLog(code, text, location);  // a log that cannot be written must not hide the box

  Screen& s = screen();
  Window w(2, 18, 23, 48);
  drawErrorBox(w, text, location);
  s.cursorOff();
  s.flush();
  for (int i = 0; i < 3; ++i) s.beep(150, 16);

  if (s.backend()) {
    s.readKey();
  } else {
    // No screen to show the box on: say it where someone can read it.
    std::fprintf(stderr, "An unexpected error has occurred: %d %s %s\n", code, text.c_str(),
                 location.c_str());
  }
  GODOS(1);
}

}  // namespace dw
