#pragma once
#include <chrono>
#include <functional>

// Process-wide settings of the record engine.
namespace dw::engine {

// How long an operation waits for a file or record that another process
// holds before it gives up with an error. The programs set 15 seconds at
// start-up (the default). Waiting is a retry loop with short sleeps; 0 means
// give up at once.
void setWaitLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds waitLimit();

// Told again and again while an operation waits for a file or record that
// another process holds, with how long this wait has lasted so far (each
// retry after the wait limit starts a new wait). The programs use it to show
// that the station is waiting. It runs inside the wait: keep it short, and
// never touch the engine from it. An empty function (the default) is silence.
void setWaitNotice(std::function<void(std::chrono::milliseconds waited)> notice);
void noticeWait(std::chrono::milliseconds waited);

}  // namespace dw::engine
