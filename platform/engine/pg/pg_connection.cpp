#include "platform/engine/pg/pg_connection.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "platform/engine/pg/pg_session.h"
#include "platform/engine/settings.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

void putBigEndian(std::string& out, std::uint64_t v) {
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (56 - 8 * i));
  out.assign(b, 8);
}

std::uint64_t getBigEndian(const char* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }


}  // namespace

// ---- parameters and results

Params& Params::real(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  data_.emplace_back();
  putBigEndian(data_.back(), u);
  lengths_.push_back(8);
  formats_.push_back(1);
  return *this;
}

Params& Params::integer(std::int64_t v) {
  data_.emplace_back();
  putBigEndian(data_.back(), static_cast<std::uint64_t>(v));
  lengths_.push_back(8);
  formats_.push_back(1);
  return *this;
}

Params& Params::bytes(std::string_view b) {
  data_.emplace_back(b);
  lengths_.push_back(static_cast<int>(b.size()));
  formats_.push_back(1);
  return *this;
}

std::vector<const char*> Params::values() const {
  std::vector<const char*> v;
  v.reserve(data_.size());
  for (const std::string& d : data_) v.push_back(d.data());
  return v;
}

bool Result::ok() const {
  if (!r_) return false;
  const ExecStatusType s = PQresultStatus(r_);
  return s == PGRES_TUPLES_OK || s == PGRES_COMMAND_OK;
}

double Result::real(int row, int col) const {
  if (PQgetlength(r_, row, col) != 8) return 0;
  const std::uint64_t u = getBigEndian(PQgetvalue(r_, row, col));
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

std::int64_t Result::integer(int row, int col) const {
  const char* p = PQgetvalue(r_, row, col);
  switch (PQgetlength(r_, row, col)) {
    case 8: return static_cast<std::int64_t>(getBigEndian(p));
    case 4: {
      std::uint32_t v = 0;
      for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
      return static_cast<std::int32_t>(v);
    }
    default: return 0;
  }
}

std::string_view Result::bytes(int row, int col) const {
  return {PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col))};
}

// ---- the connection

bool Connection::connect(ServerWait what) {
  disconnect();
  if (PGconn* spare = takeSpare(conninfo_)) {
    adopt(spare);
    return true;
  }
  if (takeAheadFailure(conninfo_)) return false;
  ConnectKeywords k = connectKeywords(conninfo_);
  k.addSetting(conninfo_);
  if (const std::vector<ConnectKeywords> tries = eachHost(k, conninfo_); !tries.empty()) {
    std::vector<PGconn*> made;
    std::string why;
    const Together outcome = connectTogether(tries, 1, what, made, why);
    if (!made.empty()) {
      adopt(made.front());
      return true;
    }
    setTogetherError(outcome, why, k.passwordFileIgnored);
    return false;
  }
  PGconn* c = PQconnectdbParams(k.keyArray().data(), k.valueArray().data(), 1);
  if (!c) {
    dw::setError(8);
    return false;
  }
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string msg = PQerrorMessage(c);
    PQfinish(c);
    setConnectError(msg, k.passwordFileIgnored);
    return false;
  }
  adopt(c);
  return true;
}

void Connection::adopt(PGconn* c) {
  PQsetNoticeReceiver(c, &Connection::noticeReceived, this);
  conn_ = c;
  // The session's settings came with the connection request.
  lockTimeoutMs_ = waitLimitMs();
  clearError();
}

void Connection::setTogetherError(Together outcome, const std::string& why, bool passwordFileIgnored) {
  if (outcome == Together::GivenUp) {
    dw::setError(14, errtext::NotAnswering);
  } else if (outcome == Together::TimedOut || why.empty()) {
    dw::setError(3, errtext::ServerNotReached);
  } else {
    setConnectError(why, passwordFileIgnored);
  }
}

// Why a connection could not be made, as the user reads it.
void Connection::setConnectError(const std::string& msg, bool passwordFileIgnored) {
  if (contains(msg, "no password supplied")) {
    if (passwordFileIgnored) {
      dw::setError(5, errtext::PasswordFileOpen);
    } else {
      dw::setError(5, std::getenv("PGPASSFILE") ? errtext::NoPasswordInFile : errtext::NoPassword);
    }
  } else if (contains(msg, "authentication failed") || contains(msg, "pg_hba.conf") ||
             contains(msg, "permission denied") || (contains(msg, "role") && contains(msg, "does not exist"))) {
    dw::setError(5);
  } else if (contains(msg, "too many clients") || contains(msg, "connection slots")) {
    dw::setError(4);
  } else if (contains(msg, "database") && contains(msg, "does not exist")) {
    dw::setError(3, errtext::DatabaseNotFound);
  } else if (contains(msg, "invalid connection option") || contains(msg, "missing \"=\"") ||
             contains(msg, "invalid URI") || contains(msg, "unterminated quoted string") ||
             contains(msg, "invalid sslmode") || contains(msg, "invalid integer value")) {
    dw::setError(3, errtext::InvalidSetting);
  } else if (contains(msg, "does not support SSL")) {
    dw::setError(3, errtext::NoSsl);
  } else {
    dw::setError(3, errtext::ServerNotReached);
  }
}

void Connection::disconnect() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
  prepared_.clear();
  lockTimeoutMs_ = -1;
  lost_ = ending_ = false;
  withNext_.clear();
  unanswered_ = 0;
  later_ = false;
}

// Server notices ("relation already exists, skipping") must never reach the
// terminal the programs draw on. One kind matters: the server's last words
// before it ends an idle session (a restart, an administrator), which come
// as a notice since no statement is under way.
void Connection::noticeReceived(void* self, const PGresult* notice) {
  const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
    static_cast<Connection*>(self)->ending_ = true;
}

bool Connection::broken() const { return lost_ || ending_ || (conn_ && PQstatus(conn_) != CONNECTION_OK); }

bool Connection::alive() {
  if (!conn_ || broken() || !settle(false)) return false;
  // Whatever the server sent while we were not asking (its last words before
  // ending the session, then the end of the connection) is read now.
  for (int i = 0; i < 4; ++i) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    if (!PQconsumeInput(conn_)) break;
    while (PGnotify* n = PQnotifies(conn_)) PQfreemem(n);
  }
  return !broken();
}

// A lock timeout of 0 would mean "wait for ever"; the shortest wait is 1 ms.
std::int64_t Connection::waitLimitMs() {
  return std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::milliseconds>(waitLimit()).count());
}

bool Connection::applyWaitLimit(Doing doing) {
  const std::int64_t ms = waitLimitMs();
  if (ms == lockTimeoutMs_) return true;
  if (!command("SET lock_timeout = " + std::to_string(ms), doing)) return false;
  lockTimeoutMs_ = ms;
  return true;
}

Result Connection::run(const std::string& sql, const Params& params, Doing doing, Sent sent) {
  // A read outside a transaction that finds the connection ended by the
  // server is sent again on a new one: it changed nothing.
  settle();  // a failure shows when the statement is sent
  const bool mayRetry = (doing == Doing::Read || doing == Doing::Open) && conn_ &&
                        PQtransactionStatus(conn_) == PQTRANS_IDLE;
  Result r = runOnce(sql, params, doing, sent);
  if (r.ok() || !mayRetry || !closedByServer_) return r;
  if (!reconnect()) return Result();
  return runOnce(sql, params, doing, sent);
}

// A statement can be sent: connected, and the connection not known lost
// (14); otherwise the error is set.
bool Connection::usable() {
  gaveUp_ = false;
  if (conn_ && !lost_ && settle()) return true;
  if (gaveUp_) {
    dw::setError(14, errtext::NotAnswering);
    return false;
  }
  if (conn_ && !lost_) {
    // The connection broke while an earlier statement's answer was read.
    closedByServer_ = true;
    dw::setError(14, errtext::ConnectionLost);
    return false;
  }
  if (lost_) {
    dw::setError(14, errtext::ConnectionLost);
  } else {
    setError(37);
  }
  return false;
}

Result Connection::runOnce(const std::string& sql, const Params& params, Doing doing, Sent sent) {
  if (!usable()) return Result();
  const std::vector<const char*> values = params.values();
  if (sent == Sent::Once && withNext_.empty()) {
    Result r(exchange(
        [&](PGconn* c) {
          return PQsendQueryParams(c, sql.c_str(), params.count(), nullptr, values.data(), params.lengths(),
                                   params.formats(), 0);
        },
        doing));
    ++work_;
    if (!r.ok()) {
      fail(r.get(), doing);
      return Result();
    }
    return r;
  }
  auto it = prepared_.find(sql);
  if (it == prepared_.end() || !withNext_.empty()) {
    // New to this session: prepared and run in one round trip (with the
    // statements waiting to go with it).
    std::vector<Step> steps(1);
    steps[0] = {sql, &params, doing, sent, {}};
    if (!runTogether(steps)) return Result();
    return std::move(steps[0].result);
  }
  const std::string& name = it->second;
  Result r(exchange(
      [&](PGconn* c) {
        return PQsendQueryPrepared(c, name.c_str(), params.count(), values.data(), params.lengths(), params.formats(),
                                   1);
      },
      doing));
  ++work_;
  if (!r.ok()) {
    fail(r.get(), doing);
    return Result();
  }
  work_ += r.rows();
  return r;
}

bool Connection::rollbackKeepingError() {
  const int code = errorCode();
  const std::string text = errorText();
  command("ROLLBACK", Doing::Write);
  setError(code, text);
  return false;
}

bool Connection::command(const std::string& sql, Doing doing) {
  if (!usable()) return false;
  if (!withNext_.empty()) {
    std::vector<Step> steps(1);
    steps[0] = {sql, nullptr, doing, Sent::Once, {}};
    return runTogether(steps);
  }
  Result r(exchange([&](PGconn* c) { return PQsendQuery(c, sql.c_str()); }, doing, true));
  ++work_;
  if (!r.ok()) {
    fail(r.get(), doing);
    return false;
  }
  return true;
}

int Connection::fail(const PGresult* r, Doing doing) {
  if (gaveUp_) {
    dw::setError(14, errtext::NotAnswering);
    return 14;
  }
  if (broken() || !r) {
    // The server went away (or never answered): whatever the statement was
    // part of is lost on the server's side, nothing half-written stays.
    if (!r && conn_ && PQstatus(conn_) == CONNECTION_OK) {
      dw::setError(8);
      return 8;
    }
    dw::setError(14, errtext::ConnectionLost);
    return 14;
  }
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  std::string text;
  const int code = codeForState(state ? state : "", doing, text);
  if (text.empty()) {
    dw::setError(code);
  } else {
    dw::setError(code, text);
  }
  return code;
}

int codeForState(std::string_view state, Doing doing, std::string& text) {
  text.clear();
  if (state.size() != 5) return 14;
  const std::string_view cls = state.substr(0, 2);
  if (state == "55P03" || state == "40P01" || state == "40001") return doing == Doing::Hold ? 43 : 32;
  if (state == "57014") return doing == Doing::Hold ? 43 : 32;  // cancelled after waiting
  if (state == "23505") return 40;
  if (state == "25006") {  // a hot standby, or a server made read-only
    text = errtext::ReadOnly;
    return 5;
  }
  if (state == "25P03") {  // ended by the server after idling in a transaction
    text = errtext::ConnectionLost;
    return 14;
  }
  if (state == "53100") {
    text = "DISK FULL";
    return 14;
  }
  if (state == "53200") return 8;
  if (state == "53300") return 4;
  if (cls == "28" || state == "42501") return 5;
  if (state == "3F000" || state == "3D000") return 3;  // no schema / database to work in
  if (state == "42P01" || state == "42703" || state == "42704" || state == "42804") {
    // Our statements are fixed: a table, column or type that is not what
    // we made means the table was changed under us.
    return 36;
  }
  if (cls == "22" || cls == "23") return 13;
  if (cls == "XX" || cls == "58") {
    text = "DATABASE I/O ERROR";
    return 14;
  }
  if (cls == "08" || cls == "57") {
    text = errtext::ConnectionLost;
    return 14;
  }
  return 14;
}

}  // namespace dw::engine::pg
