// Connecting again after the server ended a connection (a restart, a
// failover to a standby, an administrator, a timeout): the station goes on
// by itself when the server is back within the wait limit.
#include <chrono>
#include <thread>

#include "platform/engine/pg/pg_connection.h"
#include "platform/engine/settings.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Between attempts: the server is starting, or a standby is being promoted.
constexpr milliseconds kPause{250};
constexpr milliseconds kTick{50};

// A server that is down, starting, shutting down or still in recovery may be
// back in a moment; a refused password or a missing database will not.
bool worthTryingAgain() {
  return (errorCode() == 3 && errorText() == errtext::ServerNotReached) || errorCode() == err::TooManyOpenFiles;
}

}  // namespace

bool Connection::reconnect() {
  const auto start = Clock::now();
  for (;;) {
    if (connect(ServerWait::Reconnect)) return true;
    if (!worthTryingAgain()) return false;
    const int code = errorCode();
    const std::string text = errorText();
    for (milliseconds paused{0}; paused < kPause; paused += kTick) {
      const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
      if (waited >= waitLimit()) {
        setError(code, text);
        return false;
      }
      if (noticeServerWait(ServerWait::Reconnect, waited)) {
        setError(14, errtext::NotAnswering);
        return false;
      }
      std::this_thread::sleep_for(kTick);
    }
  }
}

}  // namespace dw::engine::pg
