// Any stored memo plus any key sequence: the editor never crashes, never grows
// the text past its capacity, keeps the cursor inside the visible area and
// gives back exactly what it was given until a key edits it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/memo/memo_editor.h"
#include "platform/keys.h"

namespace {

constexpr int kKeys[] = {
    dw::key::Left,     dw::key::Right,   dw::key::Up,        dw::key::Down,     dw::key::Home,
    dw::key::End,      dw::key::PgUp,    dw::key::PgDn,      dw::key::CtrlHome, dw::key::CtrlEnd,
    dw::key::Enter,    dw::key::Backspace, dw::key::Del,     dw::key::Ins,      dw::key::Tab,
    dw::key::ShiftTab, dw::key::Esc,     dw::key::CtrlEnter, dw::key::CtrlEsc,  dw::key::F10,
    dw::key::CtrlPgUp, dw::key::CtrlPgDn, dw::key::None,     dw::key::KeypadNav, dw::key::Redraw,
};

void check(bool ok) {
  if (!ok) std::abort();
}

void checkInvariants(const dw::MemoEditor& ed) {
  check(ed.text().size() <= ed.capacity());
  check(ed.cursorRow() >= 0 && ed.cursorRow() < ed.visibleLineCount());
  check(ed.cursorCol() >= 0 && ed.cursorCol() < ed.width());
  check(ed.topLine() >= 0 && ed.topLine() + ed.cursorRow() < ed.lineCount());
  const auto rows = ed.visibleLines();
  check(static_cast<int>(rows.size()) == ed.visibleLineCount());
  for (const auto& row : rows) check(static_cast<int>(row.size()) == ed.width());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Mostly the real geometry; sometimes a tiny one, where every edge is near.
  const bool tiny = in.ConsumeBool();
  const int width = tiny ? in.ConsumeIntegralInRange(1, 6) : 45;
  const int lines = tiny ? in.ConsumeIntegralInRange(1, 4) : 15;
  const std::size_t capacity = tiny ? in.ConsumeIntegralInRange<std::size_t>(0, 40) : 5535;

  dw::MemoEditor ed(width, lines, capacity);
  ed.setInsertMode(in.ConsumeBool());
  const std::string stored = in.ConsumeRandomLengthString(6000);
  ed.setText(stored);
  check(ed.text() == stored.substr(0, capacity));
  checkInvariants(ed);

  bool edited = false;
  while (in.remaining_bytes() > 0) {
    const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
    int code;
    if (pick < 128) {
      code = kKeys[pick % (sizeof kKeys / sizeof kKeys[0])];
    } else if (pick < 224) {
      code = 32 + (pick - 128);  // plain ASCII
    } else {
      code = in.ConsumeIntegralInRange(0, 3200);  // anything at all
    }
    const std::string before = ed.text();
    const auto result = ed.handleKey(code);
    if (result != dw::MemoEditor::Result::Handled) check(ed.text() == before);
    edited = edited || ed.text() != before;
    checkInvariants(ed);
  }
  if (!edited) check(ed.text() == stored.substr(0, capacity));

  // What the editor leaves behind reads back the same.
  dw::MemoEditor again(width, lines, capacity);
  again.setText(ed.text());
  check(again.text() == ed.text());
  checkInvariants(again);
  return 0;
}
