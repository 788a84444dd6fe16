#pragma once
#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/pg/pg_session.h"
#include "platform/engine/settings.h"

// One libpq connection of a data file on a database server: connecting with
// a bounded wait, prepared statements with binary parameters and results,
// and the mapping of server failures onto the system's error codes.
namespace dw::engine::pg {

// What the failure meant for the caller (a lock that could not be had is
// 43 while holding a record, 32 otherwise).
enum class Doing { Open, Read, Write, Hold };

// How a statement is sent. The engine's own statements run again and again:
// prepared once per connection, their results in binary. Catalogue and
// upkeep statements run once when a file is opened or made: sent with their
// parameters in one round trip, nothing kept, their results as text.
enum class Sent { Prepared, Once };

// Statement parameters in binary form: REALs as float8, positions as int8,
// STRING fields and the memo as bytea (code page 437 bytes, never text).
class Params {
 public:
  Params& real(double d);
  Params& integer(std::int64_t v);
  Params& bytes(std::string_view b);
  int count() const { return static_cast<int>(data_.size()); }
  std::vector<const char*> values() const;
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  std::vector<std::string> data_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
};

// A statement's result (binary columns), freed when it goes out of scope.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  Result& operator=(Result&& o) noexcept {
    if (this != &o) {
      PQclear(r_);
      r_ = o.r_;
      o.r_ = nullptr;
    }
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  bool ok() const;
  int rows() const { return r_ ? PQntuples(r_) : 0; }
  int columns() const { return r_ ? PQnfields(r_) : 0; }
  bool null(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
  double real(int row, int col) const;
  std::int64_t integer(int row, int col) const;
  std::string_view bytes(int row, int col) const;
  std::string text(int row, int col) const { return std::string(bytes(row, col)); }  // text columns
  // Rows an INSERT, UPDATE or DELETE touched.
  std::int64_t affected() const { return r_ ? std::atoll(PQcmdTuples(r_)) : 0; }
  const PGresult* get() const { return r_; }

 private:
  PGresult* r_ = nullptr;
};

class Connection {
 public:
  explicit Connection(std::string conninfo) : conninfo_(std::move(conninfo)) {}
  ~Connection() { disconnect(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects (waiting no longer than the wait limit, at least the two
  // seconds libpq allows); on failure sets the error and returns false.
  // While it waits the server wait notice is told `what`, and may give the
  // wait up (14 "DATABASE SERVER NOT ANSWERING"). A setting naming several
  // hosts is tried host by host; one that eachHost leaves to libpq's own
  // steps cannot be given up.
  bool connect(ServerWait what = ServerWait::Answer);
  void disconnect();
  bool connected() const { return conn_ != nullptr; }
  // Makes `count` connections with `conninfo` at once, their handshakes
  // overlapping, for the next connect()s with that setting (and the same
  // wait limit) to take: a program opening its files pays for one
  // handshake instead of one per file. Connections that cannot be made now
  // are left to connect() itself, which says why. Waits no longer than one
  // host's connect timeout, and the server wait notice may give up. Nothing
  // is made ahead for a setting whose hosts eachHost leaves to libpq.
  static void connectAhead(const std::string& conninfo, int count);
  // Closes the connections made ahead and not taken.
  static void dropSpares();
  // True when the server went away after connecting (crash, restart,
  // network), or a wait for it was given up: every later statement fails
  // until a new connect().
  bool broken() const;
  // Connected and not known to be broken, after reading whatever the server
  // sent meanwhile: a session the server ended while we were idle (a
  // restart, an administrator, a timeout) is found here, before a statement
  // is sent into it.
  bool alive();
  // Connects anew after the connection was lost: tries again until the wait
  // limit has passed (the server may be restarting), telling the server
  // wait notice, which may give up. A failure that trying again cannot
  // mend (a refused password) ends it at once.
  bool reconnect();

  // Runs `sql` with binary parameters. On failure sets the error (see fail)
  // and returns a result whose ok() is false.
  Result run(const std::string& sql, const Params& params, Doing doing, Sent sent = Sent::Prepared);
  // Statements sent together and answered in one round trip (libpq's
  // pipeline mode): each runs only when the ones before it succeeded, so
  // "BEGIN, lock" and "write, COMMIT" cost one wait on the network each.
  // False with the first failure's error set; each step's result is kept.
  struct Step {
    std::string sql;
    const Params* params = nullptr;  // none: no parameters
    Doing doing = Doing::Read;
    Sent sent = Sent::Prepared;
    Result result;
  };
  bool runTogether(std::vector<Step>& steps);
  // Statements that go out with the next one sent, in its round trip (the
  // start of a read-only snapshot, which takes its picture at the first
  // read anyway); single statements without parameters. Their failure is
  // the next statement's failure.
  void sendWithNext(std::string sql);
  // Forgets the statements still waiting for a next one; true when there
  // were any (nothing of them reached the server).
  bool dropUnsent();
  // Sends a statement without waiting for its answer (the COMMIT of a
  // read-only snapshot: nothing of it can be lost). The answer is read, and
  // dropped, before the next statement is sent; false when it could not be
  // sent (the error is set).
  bool sendUnanswered(const std::string& sql);
  // Sends a statement whose answer is taken later (a walk's next batch,
  // which the server sends while the program works through the one before).
  // A statement sent meanwhile drops it. False when it could not be sent
  // (the error is set).
  bool sendForLater(const std::string& sql, const Params& params);
  // The answer of the statement sent for later: Taken (in `out`), Failed
  // (the error set), or None when a statement sent since dropped it.
  enum class Later { Taken, Failed, None };
  Later takeLater(Result& out);
  // A statement without parameters or rows (BEGIN, DDL); false and the
  // error set on failure.
  bool command(const std::string& sql, Doing doing);
  // Ends the transaction after a failure, keeping the failure's error (not
  // the rollback's); always false, so a caller can return it.
  bool rollbackKeepingError();

  // The lock timeout of this session follows the engine's wait limit.
  bool applyWaitLimit(Doing doing);

  // Sets the engine's last error from a failed result; returns the code.
  int fail(const PGresult* r, Doing doing);

  // Statements run and rows received since connecting: the PostgreSQL
  // engine's measure of work done.
  std::int64_t work() const { return work_; }

  // The libpq connection itself, for a bulk load through COPY (a tool's own
  // transaction on this connection); null when not connected.
  PGconn* native() {
    settle();
    return conn_;
  }

 private:
  bool usable();
  static PGconn* takeSpare(const std::string& conninfo);
  // Why making connections ahead with this setting failed, said once by the
  // next connect() instead of waiting for the same server all over again;
  // false when there is nothing to say.
  static bool takeAheadFailure(const std::string& conninfo);
  // Starts `count` connections with each of `tries` in turn (eachHost) and
  // drives them together until each is made or has failed, within the
  // connect timeout of each, until some are made; the made ones go to
  // `made`, libpq's messages of the failures to `why`.
  enum class Together { Done, TimedOut, GivenUp };
  static void setTogetherError(Together outcome, const std::string& why, bool passwordFileIgnored);
  static Together connectTogether(const std::vector<ConnectKeywords>& tries, int count, ServerWait what,
                                  std::vector<PGconn*>& made, std::string& why);
  void adopt(PGconn* c);
  // Reads the answers of statements sent unanswered, and drops the answer
  // of one sent for later when `dropLater`; false when the wait for them
  // was given up or the connection broke.
  bool settle(bool dropLater = true);
  bool runPipeline(std::vector<Step>& steps);
  static std::int64_t waitLimitMs();
  Result runOnce(const std::string& sql, const Params& params, Doing doing, Sent sent);
  // Sends a statement with `send` and waits for its whole answer, bounded
  // (see pg_wait.cpp); the first failed result, else the last result.
  // `upkeep`: a statement without parameters (BEGIN, COMMIT, DDL), whose
  // bound is ten times longer.
  PGresult* exchange(const std::function<int(PGconn*)>& send, Doing doing, bool upkeep = false);
  // Waits, within the bound of a statement of `doing` sent at `start`,
  // until a result can be read without blocking; false when the wait was
  // given up (the connection is then abandoned).
  bool awaitAnswer(std::chrono::steady_clock::time_point start, Doing doing, bool upkeep = false);
  void abandon();
  static void setConnectError(const std::string& libpqMessage, bool passwordFileIgnored);

  std::string conninfo_;
  PGconn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;
  std::int64_t lockTimeoutMs_ = -1;
  std::int64_t work_ = 0;
  static void noticeReceived(void* self, const PGresult* notice);

  bool lost_ = false;            // given up: the connection is no longer used
  bool ending_ = false;          // the server said it ends the session
  bool gaveUp_ = false;          // the last statement's wait was given up
  bool closedByServer_ = false;  // the last statement found the connection ended
  long nameSerial_ = 0;  // names of prepared statements, never reused
  std::vector<std::string> withNext_;  // see sendWithNext
  int unanswered_ = 0;                 // see sendUnanswered
  bool later_ = false;                 // see sendForLater
};

// The error code (and text) for a failure with SQLSTATE `state`.
int codeForState(std::string_view state, Doing doing, std::string& text);

}  // namespace dw::engine::pg
