#pragma once
#include <chrono>

#include "platform/engine/settings.h"
#include "records/open_files.h"

namespace dw {

// The start-up both programs share, in their order of opening the data
// files: colours and a blank screen, the help file, the wait limit, the data
// files (closed again by the normal end), a blank screen, the key aliases.
void startProgram(OpenOrder order);

// While a file operation waits for another station's hold (retries past the
// wait limit included), line 25 says "Waiting for another station..." once the
// wait has lasted a moment; the text goes when the program next reads a key.
// startProgram makes this the engine's wait notice.
inline constexpr std::chrono::milliseconds kWaitNoticeAfter{300};
void showWaitForOtherStation(std::chrono::milliseconds waited);

// While an operation waits for the database server (its answer, or a new
// connection after the old one was lost), line 25 says so once the wait has
// lasted a second; Esc or Ctrl-Esc typed meanwhile gives the operation up
// (true), and the keys typed during that wait are dropped.
inline constexpr std::chrono::milliseconds kServerNoticeAfter{1000};
bool showWaitForServer(engine::ServerWait what, std::chrono::milliseconds waited);

}  // namespace dw
