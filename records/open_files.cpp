#include "records/open_files.h"

#include <string>

#include "common/chkerr.h"
#include "common/screen.h"
#include "common/window.h"
#include "platform/error.h"

namespace dw {
namespace {

OpenOrder g_order = OpenOrder::Tracking;

void line25(std::string_view text) {
  screen().write(25, 1, centred(text, 80));
  // Opening or rebuilding can take a while: show the line now.
  screen().flush();
}

void openOne(DataFile& file) {
  file.close();
  line25("Sharing File: " + file.label());
  if (file.open()) return;
  switch (errorCode()) {
    case err::KeysMustBeRebuilt:
      screen().setColors(0, 7);
      line25("Rebuilding Key Files For " + file.label());
      file.close();
      file.rebuildKeys();
      CHKERR();
      file.close();
      CHKERR();
      file.open();
      CHKERR();
      screen().setColors(7, 0);
      screen().blank(25, 1, 1, 80);
      screen().flush();
      break;
    case err::FileNotFound: {
      const bool created = file.create();
      const int code = errorCode();
      const std::string text = errorText();
      file.close();
      file.open();
      // A file that could not be made (a directory that cannot be written)
      // is reported now, with the reason, rather than as "FILE NOT OPEN" at
      // the first list that touches it.
      if (!file.isOpen()) {
        if (!created) setError(code, text);
        CHKERR();
      }
      break;
    }
    default:
      CHKERR();
      break;
  }
}

}  // namespace

void setOpenOrder(OpenOrder order) { g_order = order; }
OpenOrder openOrder() { return g_order; }

std::array<DataFile*, 3> filesInOpenOrder() {
  if (g_order == OpenOrder::Report) return {&TRCODE_FILE, &CLIENTS_FILE, &TRACK_FILE};
  return {&TRCODE_FILE, &TRACK_FILE, &CLIENTS_FILE};
}

std::string centred(std::string_view text, int width) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (static_cast<int>(text.size()) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
  const int n = static_cast<int>(text.size());
  std::string out(static_cast<std::size_t>((width - n + 1) / 2), ' ');
  out += text;
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

void G_OPENFILES() {
  Window window(1, 1, 25, 80);
  screen().setColors(7, 0);
  screen().blank(1, 1, 25, 80);
  for (DataFile* file : filesInOpenOrder()) openOne(*file);
}

}  // namespace dw
