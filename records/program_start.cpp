#include "records/program_start.h"

#include <chrono>
#include <string>

#include "common/extrakeys.h"
#include "common/help_file.h"
#include "common/leave_on_request.h"
#include "common/screen.h"
#include "common/shutdown.h"
#include "platform/engine/settings.h"
#include "platform/keys.h"
#include "records/data_file.h"

namespace dw {

void showWaitForOtherStation(std::chrono::milliseconds) {
  // The screen times the whole wait: each retry after the wait limit starts
  // the engine's count again.
  screen().waiting("Waiting for another station...", kWaitNoticeAfter);
}

bool showWaitForServer(engine::ServerWait what, std::chrono::milliseconds) {
  Screen& s = screen();
  s.waiting(what == engine::ServerWait::Reconnect ? "Reconnecting to the database server..."
                                                   : "Waiting for the database server...",
            kServerNoticeAfter);
  return s.escapeTypedWhileWaiting();
}

// A file from an earlier version gets its search index on first open; a
// large one takes a while, so line 25 says how far it is.
void showIndexProgress(const std::string& file, int percent) {
  screen().clearNotice();
  if (percent < 0) return;
  screen().waiting("Indexing " + file + " for searching: " + std::to_string(percent) + "%", std::chrono::milliseconds(0));
}

void startProgram(OpenOrder order) {
  Screen& s = screen();
  s.setColors(7, 0);
  s.blankAll();
  setHelpFile("DESK.HLP");
  engine::setWaitLimit(std::chrono::seconds(15));
  engine::setWaitNotice(showWaitForOtherStation);
  engine::setServerWaitNotice(showWaitForServer);
  engine::setIndexProgress(showIndexProgress);
  // Registered before the first open, so an error that ends the program part
  // way through still closes whatever was opened.
  onShutdown(closeDataFiles);
  setOpenOrder(order);
  G_OPENFILES();
  s.blankAll();
  s.setColors(7, 0);
  EXTRAKEYS_(key::F10, key::F2, key::KeypadStar);
  installLeaveOnRequest();
}

}  // namespace dw
