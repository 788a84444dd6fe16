// Every wait of a connection on the server's answer is bounded and can be
// given up. A link that goes silent (a frozen router, a sleeping laptop)
// looks alive to TCP for a long time; the station must not hang with it.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/engine/pg/pg_connection.h"
#include "platform/engine/settings.h"

namespace dw::engine::pg {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks at the clock and the keyboard.
constexpr int kTickMs = 100;
// How long a server that owes an answer may be silent before the station
// says it waits for it.
constexpr milliseconds kQuietBeforeNotice{1000};
constexpr int kUpkeepFactor = 10;

milliseconds since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

}  // namespace

// Nothing more is sent on a connection given up: no cancel request either,
// which would need the same silent path. The server ends the session by
// itself (idle_in_transaction_session_timeout, its keepalives), and with it
// any transaction and the record it held.
void Connection::abandon() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  prepared_.clear();
  lockTimeoutMs_ = -1;
  lost_ = true;
  withNext_.clear();
  unanswered_ = 0;
  later_ = false;
}

bool Connection::awaitAnswer(Clock::time_point start, Doing doing, bool upkeep) {
  // A statement that may wait for another station's row lock has the lock
  // timeout besides: the server is silent while the lock is awaited, and
  // the wait notice says whose turn it is.
  const bool mayWaitForLock = doing == Doing::Hold || doing == Doing::Write;
  const milliseconds lockPart{mayWaitForLock ? std::max<std::int64_t>(0, lockTimeoutMs_) : 0};
  milliseconds bound = lockPart + std::max(milliseconds(waitLimitMs()), kQuietBeforeNotice);
  // Building a key's index or committing a large batch may take the server
  // a while on a big file: given up by itself only after much longer.
  if (upkeep) bound *= kUpkeepFactor;
  while (PQisBusy(conn_)) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    const int n = ::poll(&p, 1, kTickMs);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      if (!PQconsumeInput(conn_)) return true;  // the connection broke: its result says so
      continue;
    }
    if (n < 0) return true;
    const milliseconds waited = since(start);
    if (mayWaitForLock && waited <= lockPart) noticeWait(waited);
    // Waiting for a lock and waiting on a silent link look the same from
    // here: the way out is offered in both after a second (while a lock may
    // still be awaited, the wait notice's text stays on line 25).
    const bool givenUp = waited >= kQuietBeforeNotice && noticeServerWait(ServerWait::Answer, waited);
    if (givenUp || waited >= bound) {
      abandon();
      gaveUp_ = true;
      return false;
    }
  }
  return true;
}

PGresult* Connection::exchange(const std::function<int(PGconn*)>& send, Doing doing, bool upkeep) {
  gaveUp_ = closedByServer_ = false;
  if (!send(conn_)) {
    closedByServer_ = PQstatus(conn_) != CONNECTION_OK;
    return nullptr;
  }
  const auto start = Clock::now();
  PGresult* keep = nullptr;
  for (;;) {
    if (!awaitAnswer(start, doing, upkeep)) {
      PQclear(keep);
      return nullptr;
    }
    PGresult* r = PQgetResult(conn_);
    if (!r) break;
    const ExecStatusType st = PQresultStatus(r);
    const bool failed = st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK;
    const bool keptFailed =
        keep && PQresultStatus(keep) != PGRES_TUPLES_OK && PQresultStatus(keep) != PGRES_COMMAND_OK;
    if (keptFailed && !failed) {
      PQclear(r);  // the failure is the answer
    } else {
      PQclear(keep);
      keep = r;
    }
    if (PQstatus(conn_) != CONNECTION_OK) break;
  }
  closedByServer_ = PQstatus(conn_) != CONNECTION_OK;
  return keep;
}

}  // namespace dw::engine::pg
