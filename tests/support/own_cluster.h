#pragma once
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

// A PostgreSQL cluster of one test's own (tests/support/pg_cluster.sh), for
// tests that restart or stop the server under running stations: the shared
// test cluster must stay up for every other test. Stopped and removed when
// it goes out of scope.
namespace dw::test {

class OwnCluster {
 public:
  OwnCluster() {
    started_ = script("start");
    std::ifstream in((dir_ / "conninfo_tcp").string());
    std::getline(in, conninfo_);
  }
  ~OwnCluster() { script("stop"); }
  OwnCluster(const OwnCluster&) = delete;
  OwnCluster& operator=(const OwnCluster&) = delete;

  bool started() const { return started_ && !conninfo_.empty(); }
  // Its TCP connection string (127.0.0.1).
  const std::string& conninfo() const { return conninfo_; }
  // After script("standby"): the standby's TCP connection string.
  std::string standbyConninfo() const {
    std::ifstream in((dir_ / "conninfo_standby_tcp").string());
    std::string s;
    std::getline(in, s);
    return s;
  }
  // "restart" with "fast" or "immediate", "standby" (with "sync" for a
  // synchronous one), "failover", or "stop"; true when it worked.
  bool script(const std::string& action, const std::string& mode = "") {
    const std::string cmd = "bash " DESK_SOURCE_DIR "/tests/support/pg_cluster.sh " + action + " " +
                            dir_.path().string() + (mode.empty() ? "" : " " + mode) + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

 private:
  TempDir dir_{"pgown"};
  bool started_ = false;
  std::string conninfo_;
};

}  // namespace dw::test
