#include "records/open_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "common/chkerr.h"
#include "common/screen.h"
#include "common/window.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/engine_files.h"
#include "platform/error.h"

namespace dw {
namespace {

OpenOrder g_order = OpenOrder::Tracking;

void line25(std::string_view text) {
  screen().write(25, 1, centred(text, 80));
  // Opening or rebuilding can take a while: show the line now.
  screen().flush();
}

// What this station cannot write among the files the engine keeps for one
// data file: the file itself, a companion left behind (by a run as another
// user, say), or the folder when a companion has to be made there. Any of
// them makes every later save fail, so it is found before anything is typed.
// The test is the kernel's own for this process's effective ids, so ACLs and
// read-only mounts count and the superuser is never refused.
struct Unwritable {
  std::string name;    // the file's name, as the user sees it in the folder
  bool folder = false; // the folder, where `name` has to be made
};

bool writable(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0; }

std::optional<Unwritable> unwritablePart(const std::string& dataPath) {
  const std::size_t slash = dataPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : dataPath.substr(0, slash + 1);
  for (const std::string& path : engine::engineFilesOf(dataPath)) {
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      if (!writable(path)) return Unwritable{name, false};
    } else if (path.ends_with("-wal") || path.ends_with("-shm")) {
      // The engine makes these beside the file while it is in use.
      if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return Unwritable{name, true};
    }
  }
  return std::nullopt;
}

// Says on line 25 which file and what to do, then ends the program through
// the error check (its box leaves line 25 in view), the file's name as the
// location: a station that cannot save must not let the user type.
void refuseUnwritable(DataFile& file) {
  if (!file.engine().onDisk()) return;  // kept on a database server: no files here
  const std::optional<Unwritable> bad = unwritablePart(file.engine().path());
  if (!bad) return;
  const std::string text = bad->folder
                               ? "Cannot make " + bad->name + " in this folder: get write access to it, start again"
                               : bad->name + " is read-only for you: have it made writable, start again";
  screen().setColors(7, 0);
  line25(text);
  setError(err::AccessDenied);
  CHKERR(bad->name);
}

void openOne(DataFile& file) {
  file.close();
  line25("Sharing File: " + file.label());
  if (file.open()) {
    refuseUnwritable(file);
    return;
  }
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
      refuseUnwritable(file);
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
      refuseUnwritable(file);
      break;
    }
    default: {
      // An open refused for want of write access says which file is to blame.
      const int code = errorCode();
      const std::string text = errorText();
      refuseUnwritable(file);
      setError(code, text);
      CHKERR();
      break;
    }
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
  const auto files = filesInOpenOrder();
  engine::connectAhead(static_cast<int>(files.size()));
  for (DataFile* file : files) openOne(*file);
}

}  // namespace dw
