#pragma once
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/engine/engine_choice.h"

// End-to-end tests run once on each engine. The programs started in a
// pseudo-terminal inherit the test's environment, so DESK_DATABASE set here
// is the setting of every station and of the report program they start. On
// the database server the stations connect over TCP to 127.0.0.1, as
// stations on other machines would, into a schema of the test's own.
namespace dw::test {

// The test cluster's TCP connection string for the schema of `choice`;
// empty when the cluster has none.
inline std::string tcpConninfo(const EngineChoice& choice) {
  const char* dir = std::getenv("DESK_PG_CLUSTER");
  const std::string where = dir && *dir ? std::string(dir) : std::string(DESK_BINARY_DIR) + "/pgcluster";
  std::ifstream in(where + "/conninfo_tcp");
  std::string tcp;
  if (!std::getline(in, tcp) || tcp.empty()) return {};
  return tcp + " options='-c search_path=" + choice.schema() + "'";
}

// The test cluster's TCP port (0: none).
inline int tcpPort() {
  const char* dir = std::getenv("DESK_PG_CLUSTER");
  const std::string where = dir && *dir ? std::string(dir) : std::string(DESK_BINARY_DIR) + "/pgcluster";
  std::ifstream in(where + "/conninfo_tcp");
  std::string tcp;
  std::getline(in, tcp);
  const auto at = tcp.find("port=");
  return at == std::string::npos ? 0 : std::atoi(tcp.c_str() + at + 5);
}

// The connection string of `choice`'s schema through a proxy on the
// loopback listening at `port`.
inline std::string conninfoThrough(int port, const EngineChoice& choice) {
  return "host=127.0.0.1 port=" + std::to_string(port) + " user=desk dbname=postgres options='-c search_path=" +
         choice.schema() + "'";
}

// The engine of one test: DESK_DATABASE for the stations it starts, on the
// server over TCP.
class StationEngine {
 public:
  explicit StationEngine(Engine e) : choice(e) {}
  // Ready to run; otherwise the test has failed or is skipped (see
  // engineUsable()).
  bool setUp() {
    if (!engineUsable(choice)) return false;
    if (choice.files()) return true;
    const std::string tcp = tcpConninfo(choice);
    if (tcp.empty()) {
      ADD_FAILURE() << "the test cluster has no TCP connection string";
      return false;
    }
    ::setenv(engine::kDatabaseVariable, tcp.c_str(), 1);
    return true;
  }
  bool files() const { return choice.files(); }
  // The tables in this test's schema, one name a line ("name\t\n"), in order.
  std::string tables() const {
    return serverText(choice.conninfo(), "SELECT table_name FROM information_schema.tables WHERE table_schema = '" +
                                             choice.schema() + "' ORDER BY 1");
  }
  EngineChoice choice;
};

// A test run once on each engine:
//   TEST_P(Suite, Name) { if (!ready()) return; ... }   DESK_ON_BOTH_ENGINES(Suite);
class E2eEngineTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override { ready_ = station.setUp(); }
  bool ready() const { return ready_; }
  StationEngine station{GetParam()};

 private:
  bool ready_ = false;
};

}  // namespace dw::test
