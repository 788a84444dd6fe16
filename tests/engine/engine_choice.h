#pragma once
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/engine/engine_choice.h"
#include "tests/support/server_sql.h"

// The engine tests run once on each engine. The engine is chosen as the
// programs choose it, through DESK_DATABASE: unset for the files in a
// directory, or a connection string for the database server. On the server
// each test gets a schema of its own on the throwaway test cluster
// (tests/support/pg_cluster.sh, started by CTest), dropped when it ends.
namespace dw::test {

enum class Engine { Files, Database };

inline std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Files ? "Files" : "Database";
}

// The test cluster's connection string, or why there is none. Under CTest
// (DESK_PG_CLUSTER set) a missing cluster is a failure; run by hand, the
// tests use a cluster started in the build tree, if there is one.
struct Cluster {
  std::string conninfo;
  std::string problem;
  bool required = false;

  static Cluster find() {
    Cluster c;
    const char* dir = std::getenv("DESK_PG_CLUSTER");
    c.required = dir && *dir;
    const std::string where = c.required ? std::string(dir) : std::string(DESK_BINARY_DIR) + "/pgcluster";
    std::ifstream in(where + "/conninfo");
    if (!std::getline(in, c.conninfo) || c.conninfo.empty()) {
      c.conninfo.clear();
      c.problem = "no PostgreSQL test cluster in " + where +
                  " (CTest starts it; by hand: tests/support/pg_cluster.sh start " + where + ")";
    }
    return c;
  }
};

// Every value a query returns, rows joined by newlines and columns by tabs
// (several statements: the last one's); the server's message on failure.
inline std::string serverText(const std::string& conninfo, const std::string& sql) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::string out;
  if (PQstatus(c) != CONNECTION_OK) {
    out = PQerrorMessage(c);
  } else {
    PQsendQuery(c, sql.c_str());
    while (PGresult* r = PQgetResult(c)) {
      if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        for (int i = 0; i < PQntuples(r); ++i) {
          for (int j = 0; j < PQnfields(r); ++j) out += std::string(PQgetvalue(r, i, j)) + "\t";
          out += "\n";
        }
      } else if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        out += PQresultErrorMessage(r);
      }
      PQclear(r);
    }
  }
  PQfinish(c);
  return out;
}

// Sets DESK_DATABASE for one engine for as long as it lives.
class EngineChoice {
 public:
  explicit EngineChoice(Engine e) : engine_(e) {
    ::unsetenv(engine::kDatabaseVariable);
    if (e == Engine::Files) return;
    Cluster cluster = Cluster::find();
    required_ = cluster.required;
    if (cluster.conninfo.empty()) {
      problem_ = cluster.problem;
      return;
    }
    static std::atomic<int> serial{0};
    schema_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(++serial);
    server_ = cluster.conninfo;
    problem_ = serverSql(server_, "CREATE SCHEMA " + schema_);
    if (!problem_.empty()) return;
    conninfo_ = server_ + " options='-c search_path=" + schema_ + "'";
    ::setenv(engine::kDatabaseVariable, conninfo_.c_str(), 1);
  }
  ~EngineChoice() {
    ::unsetenv(engine::kDatabaseVariable);
    if (!schema_.empty()) serverSql(server_, "SET lock_timeout = '5s'; DROP SCHEMA " + schema_ + " CASCADE");
  }
  EngineChoice(const EngineChoice&) = delete;
  EngineChoice& operator=(const EngineChoice&) = delete;

  Engine engine() const { return engine_; }
  bool files() const { return engine_ == Engine::Files; }
  // Ready to run; otherwise why not, and whether that is a failure.
  const std::string& problem() const { return problem_; }
  bool required() const { return required_; }
  // The connection string of this test's schema.
  const std::string& conninfo() const { return conninfo_; }
  const std::string& schema() const { return schema_; }
  // SQL in this test's schema; empty on success, else the server's message.
  std::string sql(const std::string& statements) const { return serverSql(conninfo_, statements); }

 private:
  Engine engine_;
  bool required_ = false;
  std::string problem_;
  std::string server_;
  std::string schema_;
  std::string conninfo_;
};

// Whether the engine can be tested here; a failure when the test cluster
// should be there and is not, a skip when the tests run by hand without it.
inline bool engineUsable(const EngineChoice& choice) {
  if (choice.problem().empty()) return true;
  if (choice.required()) {
    ADD_FAILURE() << choice.problem();
  } else {
    [&] { GTEST_SKIP() << choice.problem(); }();
  }
  return false;
}

// A test fixture parameterised by engine. Fixtures that set up more call
// EngineTest::SetUp() first and return when it skipped or failed:
//   void SetUp() override { if (!engineReady()) return; ... }
class EngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  EngineTest() : choice(GetParam()) {}
  void SetUp() override { engineReady(); }
  bool engineReady() { return engineUsable(choice); }
  EngineChoice choice;
};

}  // namespace dw::test

// One suite, instantiated once per engine.
#define DESK_ON_BOTH_ENGINES(Suite)                                                                         \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(::dw::test::Engine::Files, ::dw::test::Engine::Database), \
                           ::dw::test::engineName)
