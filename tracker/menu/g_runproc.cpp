// Runs the report program while this program's data files are closed.
#include <algorithm>
#include <cctype>

#include "common/runtime/field_window.h"
#include "common/screen.h"
#include "platform/process.h"
#include "records/data_file.h"
#include "records/open_files.h"
#include "tracker/procedures.h"

namespace dw {
namespace {

// "DESKPRNT.EXE" names the program as the system installs it: "deskprnt".
std::string executableName(std::string_view programName) {
  std::string name(programName);
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
    if (ext == ".EXE") name.resize(name.size() - 4);
  }
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

}  // namespace

void G_RUNPROC(std::string_view programName) {
  Screen& s = screen();
  Window w(1, 1, kRows, kCols);
  s.fill(1, 1, kRows, kCols, ' ', 0x07);
  s.cursorAt(25, 1);
  s.flush();

  closeDataFiles();
  const std::string path = findProgram(executableName(programName));
  std::string why;
  s.suspendTerminal();
  const int status = runProgramAndWait(path, why);
  s.resumeTerminal();
  if (status < 0) {
    // What a command interpreter would have said, on the blank screen until
    // the files are open again.
    s.write(1, 1, "Cannot run " + std::string(programName) + ": " + why, 0x07);
    s.waitForKey(2000);
  }
  G_OPENFILES();
}

}  // namespace dw
