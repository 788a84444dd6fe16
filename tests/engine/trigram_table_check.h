#pragma once
// The files engine's search index checked from outside, as a test sees the
// file: the records noticed since folded into the trigram table, then
// SQLite's own check that the trigram table agrees with every record.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/engine/sqlite/search_index.h"
#include "records/file_layouts.h"

namespace dw::test {

// Folds and checks in one transaction on its own connection to `path`; kept
// with `commit` (as a later save would have folded), else rolled back.
// Returns how many records stay noticed for good (kept), -1 on a failure.
inline std::int64_t foldAndCheckTrigramTable(const std::string& path, bool commit) {
  sqlite3* db = nullptr;
  std::int64_t kept = -1;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "opening " << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return kept;
  }
  EXPECT_EQ(engine::foldNoticedRecords(db, trackLayout()), SQLITE_OK) << sqlite3_errmsg(db);
  std::int64_t left = -1;
  EXPECT_EQ(engine::noticedRecords(db, trackLayout(), left), SQLITE_OK);
  EXPECT_EQ(left, 0);
  char* msg = nullptr;
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO track_search (track_search, rank) VALUES ('integrity-check', 1)", nullptr,
                         nullptr, &msg),
            SQLITE_OK)
      << (msg ? msg : "");
  sqlite3_free(msg);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM track_search_pending", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    kept = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  EXPECT_EQ(sqlite3_exec(db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  return kept;
}

}  // namespace dw::test
