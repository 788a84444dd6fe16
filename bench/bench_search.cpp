// Searching assignments by words at N records ($DESK_BENCH_N, default
// 1,000,000) with text as a desk writes it (bench_text.h), in the same run:
//   - the first page of matches as the list reads it (a page of 14 rows,
//     newest first, and the count of matches it shows), for a rare word
//     (ten matches) and a common one (a third of all);
//   - the sqlite3 shell running the same FTS5 query for the page;
//   - grep -ci over the CSV export of the same data;
//   - saves (one transaction each) with the index and without it, to two
//     files in turn;
//   - the size of the index beside the table's;
//   - unless DESK_BENCH_PG=0, the same on PostgreSQL (a throwaway cluster
//     that flushes its commits, loaded with deskmove's copy): both first
//     pages beside SQLite's, the trigram index's size beside the table's,
//     saves with and without it.
// Each page time is the best of R runs; the save rates are of R runs
// together.
//
//   bench_search [R]        (R defaults to 5)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "bench/bench_data.h"
#include "bench/bench_server.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/record_file.h"
#include "platform/engine/sqlite/search_index.h"
#include "reports/export/csv_export.h"
#include "tests/support/server_sql.h"

namespace dw::bench {
namespace {

constexpr int kPage = 14;

double bestOf(int runs, const std::function<bool()>& work) {
  double best = std::numeric_limits<double>::max();
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!work()) {
      std::fprintf(stderr, "a run failed: %d %s\n", errorCode(), errorText().c_str());
      std::exit(1);
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

std::string shellOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The list's first page: the count (up to 1001), then 14 rows newest first, read ahead
// as the list reads a page.
bool firstPage(engine::RecordFile& f, const std::string& word, std::int64_t& matched, int& rows) {
  const auto filter = engine::RowFilter().containing(word);
  matched = f.count(filter, 1001);  // as the list counts: "over 1000"
  if (matched < 0) return false;
  TrackRecord::Image img{};
  f.setReadAhead(true, kPage);
  if (!f.setEnd(0)) return false;
  rows = 0;
  while (rows < kPage && f.previous(img, {}, filter)) ++rows;
  f.setReadAhead(false);
  return rows == std::min<std::int64_t>(matched, kPage);
}

// Saves of one record each (its own transaction, as a station saves) on two
// new, empty files made by `with` and `without`: records a second for each.
// The saves go to the two files in turn, each timed on its own, so that the
// disk's slow and quick moments fall on both alike.
struct SaveRates {
  double with = 0, without = 0;
};

SaveRates pairedSaveRates(std::unique_ptr<engine::RecordStore> with, std::unique_ptr<engine::RecordStore> without,
                          long records) {
  engine::RecordFile files[2] = {engine::RecordFile(std::move(with)), engine::RecordFile(std::move(without))};
  for (auto& f : files)
    if (!f.create() || !f.open()) return {};
  DeskText text(records, 11);
  double seconds[2] = {0, 0};
  for (long i = 0; i < records; ++i) {
    TrackRecord r;
    r.DOC_NUMBER = static_cast<double>(i);
    r.DATE = kToday;
    std::string memo = text.fill(r, i);
    memo.resize(kTrackMemoSize, ' ');
    auto img = r.image();
    for (int k = 0; k < 2; ++k) {
      const int which = (i + k) % 2;  // which goes first changes every time
      const auto t0 = std::chrono::steady_clock::now();
      if (!files[which].add(img, bytes(memo))) return {};
      seconds[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  }
  for (auto& f : files) f.close();
  return {static_cast<double>(records) / seconds[0], static_cast<double>(records) / seconds[1]};
}

// The rates of R runs together: each run's time added up, not the best.
SaveRates overRuns(int runs, const std::function<SaveRates()>& run) {
  double with = 0, without = 0;
  for (int r = 0; r < runs; ++r) {
    const SaveRates one = run();
    if (one.with <= 0 || one.without <= 0) fail("saving");
    with += 1 / one.with;
    without += 1 / one.without;
  }
  return {runs / with, runs / without};
}

SaveRates fileSaveRates(const engine::FileLayout& with, const engine::FileLayout& without, long records) {
  const std::string paths[2] = {benchRoot() + "/search-saves-with.dat", benchRoot() + "/search-saves-without.dat"};
  auto clear = [&] {
    for (const std::string& path : paths)
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  };
  clear();
  const SaveRates rates =
      pairedSaveRates(engine::makeFileStore(with, paths[0]), engine::makeFileStore(without, paths[1]), records);
  clear();
  return rates;
}

// On the server, each file in a new schema of its own.
SaveRates serverSaveRates(const engine::FileLayout& with, const engine::FileLayout& without,
                          const std::string& conninfo, long records) {
  for (const char* schema : {"saves_with", "saves_without"})
    if (!test::serverSql(conninfo, std::string("DROP SCHEMA IF EXISTS ") + schema + " CASCADE; CREATE SCHEMA " + schema)
             .empty())
      fail("a schema for saves");
  auto in = [&](const char* schema) { return conninfo + " options='-c search_path=" + schema + "'"; };
  return pairedSaveRates(engine::makeDatabaseStore(with, in("saves_with")),
                         engine::makeDatabaseStore(without, in("saves_without")), records);
}

struct PageTimes {
  double rare = 0, common = 0;
  std::int64_t rareMatched = 0, commonMatched = 0;
  int rareRows = 0, commonRows = 0;
};

PageTimes firstPages(engine::RecordFile& track, const std::string& rare, int runs) {
  PageTimes p;
  p.rare = bestOf(runs, [&] { return firstPage(track, rare, p.rareMatched, p.rareRows); });
  p.common = bestOf(runs, [&] { return firstPage(track, kCommonWord, p.commonMatched, p.commonRows); });
  return p;
}

}  // namespace
}  // namespace dw::bench

int main(int argc, char** argv) {
  using namespace dw;
  using namespace dw::bench;
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const long n = benchN();
  ::unsetenv(engine::kDatabaseVariable);
  const std::string dir = benchRoot() + "/search-n" + std::to_string(n);
  dataSet(dir, (std::to_string(n) + " assignments with desk text").c_str(),
          [&] { return generate(dir, n, 33, 1, kToday, true); });
  if (::chdir(dir.c_str()) != 0) return 1;

  const std::string rare = rareWord(12345 % std::max(1L, n / 10));
  engine::RecordFile track(engine::makeFileStore(trackLayout(), "TRACK.DAT"));
  if (!track.open()) {
    std::fprintf(stderr, "TRACK.DAT: %s\n", errorText().c_str());
    return 1;
  }
  std::int64_t dummy = 0;
  int dummyRows = 0;
  const PageTimes lite = firstPages(track, rare, runs);
  const double rarePage = lite.rare, commonPage = lite.common;
  const std::int64_t rareMatched = lite.rareMatched, commonMatched = lite.commonMatched;
  const int rareRows = lite.rareRows, commonRows = lite.commonRows;
  const double rareCount = bestOf(runs, [&] {
    dummy = track.count(engine::RowFilter().containing(rare));
    return dummy >= 0;
  });
  const double commonRowsOnly = bestOf(runs, [&] {
    // The page alone, without the count.
    TrackRecord::Image img{};
    const auto filter = engine::RowFilter().containing(kCommonWord);
    track.setReadAhead(true, kPage);
    track.setEnd(0);
    dummyRows = 0;
    while (dummyRows < kPage && track.previous(img, {}, filter)) ++dummyRows;
    track.setReadAhead(false);
    return dummyRows == kPage;
  });
  track.close();

  // The index's own query for the word, as the engine puts it.
  std::string match;
  for (char c : engine::searchMatch(rare)) match += c == '"' ? std::string("\\\"") : std::string(1, c);
  const std::string shellQuery = "sqlite3 -batch TRACK.DAT \"SELECT pos FROM track WHERE pos IN (SELECT rowid FROM "
                                 "track_search WHERE track_search MATCH '" + match +
                                 "') ORDER BY date DESC, doc_number DESC, pos DESC LIMIT 14\" > /dev/null";
  const double shell = bestOf(runs, [&] { return std::system(shellQuery.c_str()) == 0; });

  const std::string csv = benchRoot() + "/search-export.csv";
  if (runCsvExport("track", csv) != 0) return 1;
  const std::string grepCommand = "grep -ci " + rare + " " + csv + " > /dev/null";
  const double grep = bestOf(runs, [&] { return std::system(grepCommand.c_str()) != -1; });
  const std::string grepCount = shellOutput("grep -ci " + rare + " " + csv);
  std::remove(csv.c_str());

  const std::string sizes = shellOutput(
      "sqlite3 -batch TRACK.DAT \"SELECT (SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'track_search%'), "
      "(SELECT sum(pgsize) FROM dbstat WHERE name = 'track'), "
      "(SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'track_%' AND name NOT LIKE 'track_search%')\"");

  engine::FileLayout bare = trackLayout();
  bare.searchFields.clear();
  const long saves = envLong("DESK_BENCH_SAVES", 500);
  // R runs of paired saves, their times added up.
  const SaveRates fileRates = overRuns(runs, [&] { return fileSaveRates(trackLayout(), bare, saves); });
  const double withIndex = fileRates.with, withoutIndex = fileRates.without;

  std::printf("search, %ld assignments with desk text, best of %d\n", n, runs);
  std::printf("  rare word %s: %lld matches, first page (count + %d rows) %8.2f ms; exact count alone %8.2f ms\n",
              rare.c_str(), static_cast<long long>(rareMatched), rareRows, rarePage * 1e3, rareCount * 1e3);
  std::printf("  sqlite3 shell, same FTS5 query, page of 14:          %8.2f ms  (ours / shell = %.2f)\n", shell * 1e3,
              rarePage / shell);
  std::printf("  grep -ci over the CSV export (%s lines):              %8.2f ms  (grep / ours = %.1f)\n",
              grepCount.c_str(), grep * 1e3, grep / rarePage);
  std::printf("  common word %s: %lld matches, first page (count + %d rows) %8.2f ms; the %d rows alone %8.2f ms\n",
              kCommonWord, static_cast<long long>(commonMatched), commonRows, commonPage * 1e3, kPage,
              commonRowsOnly * 1e3);
  std::printf("  sizes in bytes (index | table | the table's key indexes): %s\n", sizes.c_str());
  std::printf("  saves, one transaction each, %ld records x %d runs: with index %.0f/s, without %.0f/s (%.0f %%)\n", saves, runs,
              withIndex, withoutIndex, withoutIndex > 0 ? 100.0 * withIndex / withoutIndex : 0.0);
  std::fflush(stdout);
  if (envLong("DESK_BENCH_PG", 1) == 0) return 0;

  // The same data on PostgreSQL: a throwaway cluster loaded here, or one
  // loaded before ($DESK_BENCH_PG_SITE, a connection string).
  const char* site = std::getenv("DESK_BENCH_PG_SITE");
  std::unique_ptr<ThrowawayCluster> cluster;
  std::string conninfo = site ? site : "";
  double load = 0;
  if (conninfo.empty()) {
    // Saves are measured against a server that flushes its commits, as the
    // files engine's are.
    ::setenv("PG_CLUSTER_FSYNC", "on", 1);
    cluster = std::make_unique<ThrowawayCluster>(benchRoot() + "/search-pg");
    conninfo = cluster->conninfo;
    const auto t0 = std::chrono::steady_clock::now();
    moveIntoDatabase(dir, conninfo);
    load = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  engine::RecordFile server(engine::makeDatabaseStore(trackLayout(), conninfo));
  if (!server.open()) fail("opening TRACK on the server");
  const PageTimes pg = firstPages(server, rare, runs);
  server.close();
  std::string pgSizes;
  test::serverSql(conninfo,
                  "SELECT pg_relation_size('track_search') || ' | ' || pg_table_size('track') || ' | ' || "
                  "(pg_indexes_size('track') - pg_relation_size('track_search'))",
                  &pgSizes);
  double pgWith = 0, pgWithout = 0;
  const SaveRates serverRates = overRuns(runs, [&] { return serverSaveRates(trackLayout(), bare, conninfo, saves); });
  pgWith = serverRates.with;
  pgWithout = serverRates.without;
  std::printf("PostgreSQL, the same data (loaded and indexed by deskmove's copy in %.1f s)\n", load);
  std::printf("  rare word: %lld matches, first page %8.2f ms (PostgreSQL / SQLite = %.2f)\n",
              static_cast<long long>(pg.rareMatched), pg.rare * 1e3, pg.rare / rarePage);
  std::printf("  common word: %lld matches, first page %8.2f ms (PostgreSQL / SQLite = %.2f)\n",
              static_cast<long long>(pg.commonMatched), pg.common * 1e3, pg.common / commonPage);
  std::printf("  sizes in bytes (trigram index | table with its long values | the key indexes): %s\n", pgSizes.c_str());
  std::printf("  saves, one transaction each, %ld records x %d runs: with index %.0f/s, without %.0f/s (%.0f %%)\n", saves, runs, pgWith,
              pgWithout, pgWithout > 0 ? 100.0 * pgWith / pgWithout : 0.0);
  if (pg.rareMatched != rareMatched || pg.commonMatched != commonMatched) {
    std::fprintf(stderr, "the engines disagree on the matches\n");
    return 1;
  }
  return 0;
}
