#pragma once
// What the benchmarks on a database server share: ending on a failure,
// throwaway clusters (tests/support/pg_cluster.sh) and filling a cluster's
// schema from a data set with deskmove's own copy.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/record_file.h"
#include "platform/engine/record_store.h"
#include "platform/error.h"
#include "records/file_layouts.h"
#include "tools/deskmove/data_move.h"
#include "tools/deskmove/database_destination.h"

namespace dw::bench {

// A benchmark cannot go on: says what failed, with the engine's error.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s failed: %d %s\n", what, errorCode(), errorText().c_str());
  std::exit(1);
}

inline std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// pg_cluster.sh ACTION DIR; true on success.
inline bool clusterScript(const std::string& action, const std::string& dir) {
  const std::string cmd = "bash " DESK_SOURCE_DIR "/tests/support/pg_cluster.sh " + action + " " + dir + " >/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// A cluster of the benchmark's own for as long as the object lives.
struct ThrowawayCluster {
  std::string dir;
  std::string conninfo;      // through its socket
  std::string conninfoTcp;   // through 127.0.0.1
  explicit ThrowawayCluster(std::string where) : dir(std::move(where)) {
    if (!clusterScript("start", dir)) {
      std::fprintf(stderr, "starting a PostgreSQL cluster in %s failed\n", dir.c_str());
      std::exit(1);
    }
    conninfo = firstLine(dir + "/conninfo");
    conninfoTcp = firstLine(dir + "/conninfo_tcp");
  }
  ~ThrowawayCluster() { clusterScript("stop", dir); }
  ThrowawayCluster(const ThrowawayCluster&) = delete;
  ThrowawayCluster& operator=(const ThrowawayCluster&) = delete;
};

// The data set's three files copied into the database `conninfo` names, as
// deskmove --replace --into-database copies them.
inline void moveIntoDatabase(const std::string& dataDir, const std::string& conninfo) {
  std::vector<std::unique_ptr<engine::RecordFile>> files;
  for (const engine::FileLayout* l : {&trcodeLayout(), &trackLayout(), &clientsLayout()})
    files.push_back(std::make_unique<engine::RecordFile>(engine::makeFileStore(*l, dataDir + "/" + l->fileName)));
  const auto destination = move::makeDatabaseDestination(conninfo);
  const move::MoveReport r = move::moveSite(files, *destination, true);
  if (!r.ok) {
    std::fprintf(stderr, "loading failed: %s\n", r.problem.c_str());
    std::exit(1);
  }
}

}  // namespace dw::bench
