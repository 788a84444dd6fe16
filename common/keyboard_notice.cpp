/*
 * Builds and shows the start-up notice for terminals that send Ctrl-Enter, Ctrl-Esc and Ctrl-M as
 * plain keys. showKeyboardNotice asks the screen backend about its keys and set-up name.
 * installedTerminalSetup finds the shipped set-up, and keyboardNoticeText picks the longest
 * wording that fits the bottom line.
 */
#include "common/keyboard_notice.h"

#include <filesystem>
#include <system_error>

#include "common/screen.h"
#include "platform/grid.h"
#include "platform/process.h"

namespace dw {

std::string keyboardNoticeText(bool extendedKeys, const std::string& setupPath) {
  if (extendedKeys) return {};
  const std::string keys = "Use F10, F2, Alt-M for Ctrl-Enter, Ctrl-Esc, Ctrl-M";
  // The three forms are tried longest first, and the first one of at most kCols characters is
  // used. When none fits, or no set-up is installed, the text points to the manual page instead.
  if (!setupPath.empty()) {
    // The longest form that fits the line: a long install path keeps only
    // the keys to press.
    for (const std::string& text :
         {keys + "; set-up: " + setupPath, "Use F10, F2, Alt-M; set-up: " + setupPath, "F10, F2, Alt-M; " + setupPath}) {
      if (text.size() <= static_cast<std::size_t>(kCols)) return text;
    }
  }
  return keys + "; see man deskmain";
}

std::string installedTerminalSetup(const std::string& setupFile) {
  const std::string bin = executableDirectory();
  if (bin.empty()) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical resolves the "..", so the path shown has no "..". Any filesystem error gives
  // "".
  const fs::path folder = fs::weakly_canonical(fs::path(bin) / ".." / "share" / "deskwatch" / "terminals", ec);
  if (ec || !fs::is_directory(folder, ec)) return {};
  if (!setupFile.empty() && fs::is_regular_file(folder / setupFile, ec)) return (folder / setupFile).string();
  return folder.string();
}

bool showKeyboardNotice() {
  Backend* backend = screen().backend();
  if (!backend) return false;
  const std::string text =
      keyboardNoticeText(backend->extendedKeys(), installedTerminalSetup(backend->terminalSetupName()));
  if (text.empty()) return false;
  screen().write(kRows, 1, text);
  return true;
}

}  // namespace dw
