// deskmove --into-database of N assignments ($DESK_BENCH_N, default 220,000;
// one in ten with an explanation, clients and trouble codes in proportion),
// against psql's \copy of the same rows into tables of the same shape (the
// same columns, identity and indexes) in the same run, on a throwaway
// PostgreSQL cluster started for it (the tests' cluster script) and stopped
// at the end. Each figure is the best of R runs, wall time including the
// program's start.
//
//   bench_move [R]        (R defaults to 3)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "bench/bench_server.h"
#include "records/file_layouts.h"
#include "tests/support/server_sql.h"

namespace dw::bench {
namespace {

using Clock = std::chrono::steady_clock;
using test::serverSql;

// Runs a shell command; its wall time in seconds (exits on failure).
double timed(const std::string& command) {
  const auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void sql(const std::string& conninfo, const std::string& statements) {
  if (const std::string p = serverSql(conninfo, statements); !p.empty()) {
    std::fprintf(stderr, "%s\n%s", statements.c_str(), p.c_str());
    std::exit(1);
  }
}

std::string quotedArg(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  using namespace dw;
  using namespace dw::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const long n = envLong("DESK_BENCH_N", 220000);
  const std::string data = ensureData(n, 10);
  const ThrowawayCluster cluster(benchRoot() + "/pgcluster-move");
  const std::string ours = cluster.conninfo + " options='-c search_path=move_ours'";
  const std::string theirs = cluster.conninfo + " options='-c search_path=move_theirs'";
  sql(cluster.conninfo, "CREATE SCHEMA move_ours; CREATE SCHEMA move_theirs");

  // deskmove into its own schema: the first run makes the tables, the later
  // ones replace what the first loaded.
  double mine = std::numeric_limits<double>::max();
  for (int r = 0; r < runs; ++r) {
    mine = std::min(mine, timed(std::string(DESKMOVE_PATH) + " --replace --into-database " + quotedArg(ours) + " " +
                                quotedArg(data) + " >/dev/null"));
  }

  // The same rows, as deskmove stored them, into tables of the same shape.
  std::string load;
  for (const engine::FileLayout* l : {&trcodeLayout(), &trackLayout(), &clientsLayout()}) {
    std::string columns;
    for (const engine::FieldDesc& f : l->fields) columns += (columns.empty() ? "\"" : ", \"") + f.name + "\"";
    if (l->memoSize > 0) columns += ", memo";
    const std::string rows = benchRoot() + "/move-" + l->table + ".copy";
    sql(cluster.conninfo, "CREATE TABLE move_theirs." + l->table + " (LIKE move_ours." + l->table + " INCLUDING ALL)");
    timed("psql -X -q " + quotedArg(ours) + " -c " +
          quotedArg("\\copy (SELECT " + columns + " FROM " + l->table + " ORDER BY pos) TO '" + rows + "'"));
    load += " -c " + quotedArg("\\copy " + l->table + " (" + columns + ") FROM '" + rows + "'");
  }
  double anchor = std::numeric_limits<double>::max();
  for (int r = 0; r < runs; ++r) {
    sql(theirs, "TRUNCATE trcode, track, clients RESTART IDENTITY");
    anchor = std::min(anchor, timed("psql -X -q " + quotedArg(theirs) + load + " >/dev/null"));
  }
  std::string count;
  serverSql(theirs, "SELECT count(*) FROM track", &count);

  std::printf("deskmove --into-database: %ld assignments (%s loaded by psql), best of %d\n", n, count.c_str(), runs);
  std::printf("  deskmove --into-database  %7.3f s\n", mine);
  std::printf("  psql \\copy (3 tables)     %7.3f s\n", anchor);
  std::printf("  ratio                     %7.2fx\n", mine / anchor);
  return 0;
}
