// Statements that always go together (BEGIN and the lock of a hold, a write
// and its COMMIT) sent at once and answered in one round trip: over a link
// with a delay each round trip costs that delay twice. Statements that need
// no round trip of their own ride along with the next one, or are sent
// without waiting for their answer.
#include <chrono>
#include <vector>

#include "platform/engine/pg/pg_connection.h"
#include "platform/error.h"

namespace dw::engine::pg {

bool Connection::runTogether(std::vector<Step>& steps) {
  if (withNext_.empty()) return runPipeline(steps);
  // The statements waiting for a next one go first, in the same round trip.
  std::vector<Step> all;
  all.reserve(withNext_.size() + steps.size());
  const Doing doing = steps.empty() ? Doing::Read : steps.front().doing;
  for (std::string& sql : withNext_) all.push_back({std::move(sql), nullptr, doing, Sent::Once, {}});
  withNext_.clear();
  const std::size_t first = all.size();
  for (Step& s : steps) all.push_back(std::move(s));
  const bool ok = runPipeline(all);
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = std::move(all[first + i]);
  return ok;
}

void Connection::sendWithNext(std::string sql) { withNext_.push_back(std::move(sql)); }

bool Connection::dropUnsent() {
  const bool any = !withNext_.empty();
  withNext_.clear();
  return any;
}

bool Connection::sendUnanswered(const std::string& sql) {
  if (!usable()) return false;
  gaveUp_ = closedByServer_ = false;
  if (!PQsendQuery(conn_, sql.c_str())) {
    closedByServer_ = PQstatus(conn_) != CONNECTION_OK;
    fail(nullptr, Doing::Read);
    return false;
  }
  ++unanswered_;
  ++work_;
  return true;
}

bool Connection::sendForLater(const std::string& sql, const Params& params) {
  if (!usable()) return false;
  gaveUp_ = closedByServer_ = false;
  const std::vector<const char*> values = params.values();
  if (!PQsendQueryParams(conn_, sql.c_str(), params.count(), nullptr, values.data(), params.lengths(),
                         params.formats(), 1)) {
    closedByServer_ = PQstatus(conn_) != CONNECTION_OK;
    fail(nullptr, Doing::Read);
    return false;
  }
  later_ = true;
  return true;
}

Connection::Later Connection::takeLater(Result& out) {
  if (!conn_ || !later_) return Later::None;
  later_ = false;
  Result r(exchange([](PGconn*) { return 1; }, Doing::Read));
  ++work_;
  if (!r.ok()) {
    fail(r.get(), Doing::Read);
    return Later::Failed;
  }
  work_ += r.rows();
  out = std::move(r);
  return Later::Taken;
}

bool Connection::settle(bool dropLater) {
  if (!conn_) {
    unanswered_ = 0;
    later_ = false;
    return true;
  }
  if (later_ && dropLater) {
    later_ = false;
    ++unanswered_;  // its answer is read and dropped like theirs
  }
  if (unanswered_ == 0) return true;
  const auto start = std::chrono::steady_clock::now();
  for (; unanswered_ > 0; --unanswered_) {
    for (;;) {
      if (!awaitAnswer(start, Doing::Read)) return false;  // given up: the connection is dropped
      PGresult* r = PQgetResult(conn_);
      if (!r) break;
      PQclear(r);
      if (PQstatus(conn_) != CONNECTION_OK) break;
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
      unanswered_ = 0;
      return false;
    }
  }
  return true;
}

bool Connection::runPipeline(std::vector<Step>& steps) {
  if (!usable()) return false;
  gaveUp_ = closedByServer_ = false;
  if (!PQenterPipelineMode(conn_)) {
    fail(nullptr, steps.empty() ? Doing::Write : steps.front().doing);
    return false;
  }
  // Sent: per step, a Prepare first when the statement is new to this
  // session, then the statement itself; then the Sync that ends them.
  const Params none;
  struct Sent1 {
    std::size_t step;
    bool prepare;
    std::string name;
  };
  std::vector<Sent1> answers;
  std::vector<std::vector<const char*>> values(steps.size());
  bool sent = true;
  for (std::size_t i = 0; i < steps.size() && sent; ++i) {
    Step& s = steps[i];
    const Params& p = s.params ? *s.params : none;
    values[i] = p.values();
    if (s.sent == Sent::Once) {
      // Run once (catalogue queries, BEGIN, COMMIT): results as text.
      sent = PQsendQueryParams(conn_, s.sql.c_str(), p.count(), nullptr, values[i].data(), p.lengths(), p.formats(),
                               0) != 0;
      answers.push_back({i, false, {}});
      continue;
    }
    auto it = prepared_.find(s.sql);
    std::string name = it != prepared_.end() ? it->second : "dw" + std::to_string(++nameSerial_);
    if (it == prepared_.end()) {
      sent = PQsendPrepare(conn_, name.c_str(), s.sql.c_str(), 0, nullptr) != 0;
      answers.push_back({i, true, name});
    }
    sent = sent && PQsendQueryPrepared(conn_, name.c_str(), p.count(), values[i].data(), p.lengths(), p.formats(),
                                       1) != 0;
    answers.push_back({i, false, name});
  }
  sent = sent && PQpipelineSync(conn_) != 0 && PQflush(conn_) == 0;
  if (!sent) {
    closedByServer_ = PQstatus(conn_) != CONNECTION_OK;
    fail(nullptr, steps.front().doing);
    PQexitPipelineMode(conn_);
    return false;
  }

  const auto start = std::chrono::steady_clock::now();
  bool ok = true;
  for (const Sent1& a : answers) {
    Step& s = steps[a.step];
    if (!awaitAnswer(start, s.doing)) {
      fail(nullptr, s.doing);
      return false;
    }
    Result r(PQgetResult(conn_));
    // The end of this statement's results.
    if (r.get() && awaitAnswer(start, s.doing)) PQclear(PQgetResult(conn_));
    if (lost_) {
      fail(nullptr, s.doing);
      return false;
    }
    ++work_;
    if (ok && !r.ok()) {
      fail(r.get(), s.doing);
      ok = false;
    }
    if (a.prepare) {
      if (r.ok()) prepared_.emplace(s.sql, a.name);
    } else {
      work_ += r.rows();
      s.result = std::move(r);
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
      closedByServer_ = true;
      if (ok) fail(nullptr, s.doing);
      return false;
    }
  }
  // The Sync's own answer, then out of pipeline mode.
  if (!awaitAnswer(start, steps.back().doing)) {
    if (ok) fail(nullptr, steps.back().doing);
    return false;
  }
  PQclear(PQgetResult(conn_));
  PQexitPipelineMode(conn_);
  return ok;
}

}  // namespace dw::engine::pg
