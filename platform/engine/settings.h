#pragma once
#include <chrono>

// Process-wide settings of the record engine.
namespace dw::engine {

// How long an operation waits for a file or record that another process
// holds before it gives up with an error. The programs set 15 seconds at
// start-up (the default). Waiting is a retry loop with short sleeps; 0 means
// give up at once.
void setWaitLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds waitLimit();

}  // namespace dw::engine
