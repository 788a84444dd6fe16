#include "platform/engine/settings.h"

namespace dw::engine {
namespace {
std::chrono::milliseconds g_waitLimit{15000};
}

void setWaitLimit(std::chrono::milliseconds limit) {
  g_waitLimit = limit < std::chrono::milliseconds::zero() ? std::chrono::milliseconds::zero() : limit;
}
std::chrono::milliseconds waitLimit() { return g_waitLimit; }

}  // namespace dw::engine
