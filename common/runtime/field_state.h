#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/memo/memo_editor.h"
#include "common/runtime/entry_buffer.h"
#include "common/runtime/field_window.h"
#include "common/runtime/var.h"
#include "platform/grid.h"

// What a FieldWindow keeps per field while it is open (shared by the window's
// source files, not by its users).
namespace dw {

struct FieldWindow::FieldState {
  Var var;
  bool visited = false;

  // Entry: the text on the screen. `edited` marks a text the user changed
  // that has not been taken yet; `entered` is the text as it stood when the
  // field became current, put back when it is left without an edit.
  EntryBuffer entry;
  bool edited = false;
  std::string entered;

  // Choice: items' texts, the highlighted item and the item chosen during the
  // field's latest activation (1-based, 0 = none).
  std::vector<std::string> items;
  int highlight = 0;
  int chosen = 0;

  // Rows.
  int bar = 1;
  int filled = 0;

  // Memo.
  std::unique_ptr<MemoEditor> memo;

  // The cursor as it was before an entry or memo showed its own.
  CursorState cursorBefore;
};

// An entry's screen text for the variable's value, through its picture.
std::string entryTextOf(const FieldSpec& f, const Var& var);
// The value of a typed number, date or time; nullopt when it is none.
std::optional<double> parseEntryValue(const Picture& picture, std::string_view text);

}  // namespace dw
