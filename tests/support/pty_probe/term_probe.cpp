// A small program for the terminal backend's end-to-end tests: it draws a
// known screen through the real backend and shows every key code it reads.
//
// Screen: row 1 the title in 1F; rows 2-5 the 256 glyphs, glyph i at row
// 2 + i / 80, column 1 + i % 80 in attribute i; rows 7-22 the key codes read
// so far, separated by blanks; row 24 "keys=N redraws=R ext=X setup=S" (R
// counts key::Redraw, X is 1 when the backend found extended keys, S the
// terminal's set-up name); row 25 ends with an 'E' in the last column. The cursor is
// shown at row 24, column 70.
//
// Keys: Ctrl-Q ends the program (exit code 0) after showing its code; Ctrl-X
// calls exit(3) without shutting the backend down; Ctrl-B beeps; Ctrl-P hands
// the terminal over as a child program would: it reads one line in cooked
// mode ("child> " prompt), then takes the terminal back.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/grid.h"
#include "platform/keys.h"
#include "platform/term/terminal_backend.h"

namespace {

void put(dw::Grid& g, int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= dw::kCols; ++i) {
    g.at(row, col + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), attr};
  }
}

dw::Grid draw(const std::vector<int>& codes, int redraws, const std::string& facts) {
  dw::Grid g;
  put(g, 1, 1, std::string(dw::kCols, ' '), 0x1F);
  put(g, 1, 2, "term_probe", 0x1F);
  for (int i = 0; i < 256; ++i) {
    g.at(2 + i / dw::kCols, 1 + i % dw::kCols) = {static_cast<std::uint8_t>(i),
                                                   static_cast<std::uint8_t>(i)};
  }
  // The codes, wrapped at blanks; the newest ones when they do not all fit.
  std::vector<std::string> lines{""};
  for (int code : codes) {
    const std::string word = std::to_string(code);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > dw::kCols) lines.push_back("");
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  constexpr int kFirst = 7, kLast = 22;
  const std::size_t skip = lines.size() > kLast - kFirst + 1 ? lines.size() - (kLast - kFirst + 1) : 0;
  for (std::size_t i = skip; i < lines.size(); ++i) {
    put(g, kFirst + static_cast<int>(i - skip), 1, lines[i], 0x07);
  }
  put(g, 24, 1, "keys=" + std::to_string(codes.size()) + " redraws=" + std::to_string(redraws) + " " + facts,
      0x70);
  put(g, 25, 1, "last column:", 0x07);
  g.at(25, dw::kCols) = {'E', 0x4E};
  return g;
}

// Stands in for a child program: a line read in cooked mode.
void runChild() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return;
  const char prompt[] = "child> ";
  [[maybe_unused]] ssize_t n = ::write(tty, prompt, sizeof prompt - 1);
  char line[256];
  n = ::read(tty, line, sizeof line);
  ::close(tty);
}

}  // namespace

int main() {
  // Crash-signal tests end this program on purpose: no core files.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);

  auto backend = dw::TerminalBackend::open();
  if (!backend) {
    std::fprintf(stderr, "term_probe: %s\n", dw::errorText().c_str());
    return 2;
  }
  std::vector<int> codes;
  int redraws = 0;
  const dw::CursorState cursor{true, 24, 70};
  const std::string facts =
      "ext=" + std::to_string(backend->extendedKeys() ? 1 : 0) + " setup=" + backend->terminalSetupName() + " ";
  for (;;) {
    backend->present(draw(codes, redraws, facts), cursor);
    const int code = backend->readKey(-1);
    if (code == dw::key::None) continue;
    if (code == dw::key::Redraw) {
      ++redraws;
      continue;
    }
    codes.push_back(code);
    if (code == dw::key::ctrl('Q')) {
      backend->present(draw(codes, redraws, facts), cursor);
      break;
    }
    if (code == dw::key::ctrl('X')) std::exit(3);
    if (code == dw::key::ctrl('B')) backend->beep(440, 10);
    if (code == dw::key::ctrl('P')) {
      backend->suspend();
      runChild();
      backend->resume();
    }
  }
  backend->shutdown();
  return 0;
}
