/*
 * Creates and checks the history table inside its owner's data file, using the schema helpers.
 * checkHistoryTable() passes an existing table to checkSchema(). A missing table counts as addable
 * only when the identity table's format and label match the layout. addMissingHistoryTable()
 * checks once outside any transaction, then checks again inside a write transaction before
 * creating.
 */
#include "platform/engine/sqlite/history_table.h"

#include <sqlite3.h>

#include "platform/engine/sqlite/schema.h"
#include "platform/engine/sqlite/sqlite_glue.h"

namespace dw::engine {
namespace {

int execSql(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

// One text of the first row of a query with one text parameter; false when
// there is no row (rc SQLITE_OK) or the query failed (rc set).
bool firstText(sqlite3* db, const char* sql, const std::string& param, std::string& out, int& rc) {
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return false;
  bindText(st, 1, param);
  rc = sqlite3_step(st);
  const bool found = rc == SQLITE_ROW;
  if (found) {
    const unsigned char* p = sqlite3_column_text(st, 0);
    // A NULL value reads as an empty string.
    out = p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, 0))) : "";
  }
  sqlite3_finalize(st);
  // ROW and DONE both become OK, so the caller can tell "no row" from a failure by rc alone.
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
  return found;
}

}  // namespace

std::vector<std::string> historyTableSql(const FileLayout& history) {
  // The table comes first because the CREATE INDEX statements need it.
  std::vector<std::string> out{tableSql(history)};
  for (const auto& [name, sql] : indexSql(history)) out.push_back(sql);
  return out;
}

int checkHistoryTable(sqlite3* db, const FileLayout& history, int& rc) {
  std::string type;
  const bool there =
      firstText(db, "SELECT type FROM sqlite_schema WHERE name = ?", history.table, type, rc);
  if (rc != SQLITE_OK) return -1;
  if (there) {
    const int check = checkSchema(db, history, rc);
    return check;
  }
  // No table: ours only when the identity mark says so.
  std::string format, label;
  const bool hasIdentity =
      firstText(db, "SELECT type FROM sqlite_schema WHERE name = ?", kIdentityTable, type, rc) && type == "table";
  if (rc != SQLITE_OK) return -1;
  if (!hasIdentity) return 27;
  const std::string select = std::string("SELECT value FROM ") + kIdentityTable + " WHERE item = ?";
  firstText(db, select.c_str(), "format", format, rc);
  if (rc == SQLITE_OK) firstText(db, select.c_str(), "file", label, rc);
  if (rc != SQLITE_OK) return -1;
  // Both items must match. A missing item leaves its string empty, which fails the comparison and
  // gives 27.
  return format == kFormatMark && label == identityLabel(history) ? 1 : 27;
}

int addMissingHistoryTable(sqlite3* db, const FileLayout& history) {
  int rc = SQLITE_OK;
  // Any answer but 1 returns rc unchanged. That is SQLITE_OK when the table is already there or
  // the file is not ours, so nothing is created then.
  if (checkHistoryTable(db, history, rc) != 1) return rc;
  // IMMEDIATE takes the write lock before the second check, so no other writer can make the table
  // between that check and the CREATE statements.
  rc = execSql(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  // If another station made the table meanwhile, the check gives 0, nothing runs, and the empty
  // transaction commits.
  const int check = checkHistoryTable(db, history, rc);
  if (check == 1) {
    for (const std::string& sql : historyTableSql(history)) {
      if ((rc = execSql(db, sql)) != SQLITE_OK) break;
    }
  }
  rc = rc == SQLITE_OK ? execSql(db, "COMMIT") : rc;
  // A failed statement, a failed check inside (-1) or a failed COMMIT all roll back.
  if (rc != SQLITE_OK) execSql(db, "ROLLBACK");
  return rc;
}

}  // namespace dw::engine
