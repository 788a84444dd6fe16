// Connecting by our own steps (libpq's asynchronous connect): the wait has a
// deadline per host and the server wait notice may give it up, which
// libpq's own waiting allows neither of. The same steps make the
// connections of a program's data files together before it opens them:
// each handshake (TCP, the start-up packet, authentication) costs round
// trips, and over a link with a delay three of them one after the other
// cost three times what three at once cost.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/engine/pg/pg_connection.h"
#include "platform/engine/pg/pg_session.h"
#include "platform/engine/settings.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTick{100};
constexpr milliseconds kQuietBeforeNotice{1000};

struct Spare {
  std::string conninfo;
  milliseconds waitLimit;  // the session's settings follow it
  PGconn* conn;
};

// The spares left untaken when the program ends (a first open that failed,
// a run that needed fewer files) are ended then: a process that made them
// closes them; a child forked meanwhile leaves them to their owner.
struct Spares : std::vector<Spare> {
  pid_t owner = ::getpid();
  ~Spares() {
    if (::getpid() != owner) return;
    for (Spare& s : *this) PQfinish(s.conn);
  }
};

std::vector<Spare>& spares() {
  static Spares kept;
  return kept;
}

// Why none could be made ahead, for the next connect() to say.
struct AheadFailure {
  std::string conninfo;
  int code = 0;
  std::string text;
};
AheadFailure& aheadFailure() {
  static AheadFailure failure;
  return failure;
}

// Notices before a connection is taken go nowhere (never to the terminal).
void quiet(void*, const PGresult*) {}

struct Attempt {
  PGconn* conn;
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;  // as after PQconnectStart
  bool pending() const { return state == PGRES_POLLING_READING || state == PGRES_POLLING_WRITING; }
};

// Drives every attempt until each is made or failed, or the deadline, or
// the user gives the wait up (then true).
bool driveTogether(std::vector<Attempt>& attempts, Clock::time_point deadline, ServerWait what) {
  const auto start = Clock::now();
  std::vector<pollfd> fds;
  std::vector<Attempt*> polled;
  for (;;) {
    fds.clear();
    polled.clear();
    for (Attempt& a : attempts) {
      if (!a.pending()) continue;
      // The socket may change as libpq tries the host's next address.
      fds.push_back({PQsocket(a.conn), static_cast<short>(a.state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0});
      polled.push_back(&a);
    }
    if (fds.empty()) return false;
    const auto now = Clock::now();
    if (now >= deadline) return false;
    const auto waited = std::chrono::duration_cast<milliseconds>(now - start);
    if (waited >= kQuietBeforeNotice && noticeServerWait(what, waited)) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - now) + milliseconds(1);
    const int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::min(left, kTick).count()));
    if (n < 0 && errno != EINTR) return false;
    for (std::size_t i = 0; n > 0 && i < fds.size(); ++i)
      if (fds[i].revents != 0) polled[i]->state = PQconnectPoll(polled[i]->conn);
  }
}

}  // namespace

Connection::Together Connection::connectTogether(const std::vector<ConnectKeywords>& tries, int count,
                                                 ServerWait what, std::vector<PGconn*>& made, std::string& why) {
  bool allTimedOut = true;
  for (const ConnectKeywords& k : tries) {
    const std::vector<const char*> keys = k.keyArray();
    const std::vector<const char*> values = k.valueArray();
    std::vector<Attempt> attempts;
    for (int i = 0; i < count; ++i) {
      PGconn* c = PQconnectStartParams(keys.data(), values.data(), 1);
      if (!c) break;
      if (PQstatus(c) == CONNECTION_BAD) {
        why += PQerrorMessage(c);
        allTimedOut = false;
        PQfinish(c);
        break;
      }
      PQsetNoticeReceiver(c, &quiet, nullptr);
      attempts.push_back({c});
    }
    // libpq keeps connect_timeout only in its own waiting: this wait keeps
    // it by its own deadline, host by host.
    const bool givenUp = driveTogether(attempts, Clock::now() + std::chrono::seconds(k.connectTimeoutSeconds), what);
    bool timedOut = false;
    std::string failure;
    for (Attempt& a : attempts) {
      if (a.state == PGRES_POLLING_OK && PQstatus(a.conn) == CONNECTION_OK) {
        made.push_back(a.conn);
        continue;
      }
      if (a.pending()) {
        timedOut = true;
      } else if (failure.empty()) {
        failure = PQerrorMessage(a.conn);
      }
      PQfinish(a.conn);
    }
    why += failure;
    if (!made.empty()) return Together::Done;
    if (givenUp) return Together::GivenUp;
    allTimedOut = allTimedOut && timedOut;
  }
  return allTimedOut ? Together::TimedOut : Together::Done;
}

void Connection::connectAhead(const std::string& conninfo, int count) {
  dropSpares();
  ConnectKeywords k = connectKeywords(conninfo);
  k.addSetting(conninfo);
  const std::vector<ConnectKeywords> tries = eachHost(k, conninfo);
  if (tries.empty() || count < 1) return;
  std::vector<PGconn*> made;
  std::string why;
  const Together outcome = connectTogether(tries, count, ServerWait::Answer, made, why);
  for (PGconn* c : made) spares().push_back({conninfo, waitLimit(), c});
  if (made.empty()) {
    const int code = errorCode();
    const std::string text = errorText();
    setTogetherError(outcome, why, k.passwordFileIgnored);
    aheadFailure() = {conninfo, errorCode(), errorText()};
    // Said by the open that follows, not here.
    if (code == 0) {
      clearError();
    } else {
      setError(code, text);
    }
  }
}

bool Connection::takeAheadFailure(const std::string& conninfo) {
  AheadFailure& f = aheadFailure();
  if (f.code == 0 || f.conninfo != conninfo) return false;
  setError(f.code, f.text);
  f = AheadFailure{};
  return true;
}

void Connection::dropSpares() {
  for (Spare& s : spares()) PQfinish(s.conn);
  spares().clear();
  aheadFailure() = AheadFailure{};
}

PGconn* Connection::takeSpare(const std::string& conninfo) {
  auto& kept = spares();
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->conninfo != conninfo || it->waitLimit != waitLimit()) continue;
    PGconn* c = it->conn;
    kept.erase(it);
    if (PQstatus(c) == CONNECTION_OK) return c;
    PQfinish(c);
    return nullptr;
  }
  return nullptr;
}

}  // namespace dw::engine::pg
