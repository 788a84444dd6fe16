/*
 * Builds the CREATE statements of a data file from its layout. It checks a database by comparing
 * the SQL text that sqlite_schema holds for each object with the text rebuilt here, so a table or
 * index made any other way does not match. The checks go in order: text encoding, record table and
 * identity table, identity values, then every index. Each non-index failure gives 27 before any
 * index is looked at.
 */
#include "platform/engine/sqlite/schema.h"

#include <sqlite3.h>

#include <map>

namespace dw::engine {
namespace {

// Given fields named A and B, the result is "A, B, pos". Field numbers must be valid indexes into
// l.fields.
std::string columnList(const FileLayout& l, const std::vector<int>& fields) {
  std::string s;
  for (int f : fields) {
    s += l.fields[static_cast<std::size_t>(f)].name;
    s += ", ";
  }
  return s + "pos";
}

std::string columnText(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
           : std::string();
}

}  // namespace

std::string tableSql(const FileLayout& l) {
  // AUTOINCREMENT keeps pos from being reused even after the highest record is removed.
  std::string s = "CREATE TABLE " + l.table + " (pos INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const FieldDesc& f : l.fields) {
    s += ", " + f.name;
    // REAL fields become REAL with default 0; every other kind becomes binary-collated TEXT with
    // default ''.
    s += f.kind == FieldKind::Real ? " REAL NOT NULL DEFAULT 0" : " TEXT COLLATE BINARY NOT NULL DEFAULT ''";
  }
  if (l.memoSize > 0) s += ", memo TEXT COLLATE BINARY NOT NULL DEFAULT ''";
  // A memo of two halves keeps the second in a column of its own.
  if (l.memoSize > 0 && l.memoHalves) s += ", memo_after TEXT COLLATE BINARY NOT NULL DEFAULT ''";
  return s + ")";
}

std::string identityTableSql() {
  return std::string("CREATE TABLE ") + kIdentityTable + " (item TEXT PRIMARY KEY, value TEXT NOT NULL)";
}

// There is one index per key, then one per filtered index. The columns of a filtered index are its
// filter fields, then its key's fields, then pos. For example, filter field 2 with key fields {0}
// gives "F2, F0, pos" when those are the field names.
std::vector<std::pair<std::string, std::string>> indexSql(const FileLayout& l) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const KeyDesc& k : l.keys) {
    out.emplace_back(k.name, "CREATE INDEX " + k.name + " ON " + l.table + " (" + columnList(l, k.fields) + ")");
  }
  for (const FilteredIndexDesc& x : l.filteredIndexes) {
    std::vector<int> cols = x.filterFields;
    // x.key is used as an index into l.keys without a check.
    const auto& keyFields = l.keys[static_cast<std::size_t>(x.key)].fields;
    cols.insert(cols.end(), keyFields.begin(), keyFields.end());
    out.emplace_back(x.name, "CREATE INDEX " + x.name + " ON " + l.table + " (" + columnList(l, cols) + ")");
  }
  return out;
}

int checkSchema(sqlite3* db, const FileLayout& l, int& rc) {
  // The encoding decides how text is stored; ours is UTF-8, which keeps the
  // code page 437 bytes exactly as given.
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &st, nullptr);
  if (rc != SQLITE_OK) return -1;
  rc = sqlite3_step(st);
  // A NULL result reads as an empty string.
  std::string encoding = rc == SQLITE_ROW ? columnText(st, 0) : std::string();
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return -1;
  if (encoding != "UTF-8") return 27;

  // objects maps each name to its type and its stored SQL; indexTable maps each name to its
  // tbl_name.
  std::map<std::string, std::pair<std::string, std::string>> objects;  // name -> (type, sql)
  std::map<std::string, std::string> indexTable;
  rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &st, nullptr);
  if (rc != SQLITE_OK) return -1;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    std::string name = columnText(st, 1);
    objects[name] = {columnText(st, 0), columnText(st, 3)};
    indexTable[name] = columnText(st, 2);
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return -1;

  auto has = [&](const std::string& name, const char* type, const std::string& sql) {
    auto it = objects.find(name);
    return it != objects.end() && it->second.first == type && it->second.second == sql;
  };
  // The text must equal the regenerated statement exactly, so even a spacing difference gives 27.
  if (!has(l.table, "table", tableSql(l)) || !has(kIdentityTable, "table", identityTableSql())) return 27;

  std::map<std::string, std::string> identity;
  // This literal names the same table as kIdentityTable.
  rc = sqlite3_prepare_v2(db, "SELECT item, value FROM deskwatch_file", -1, &st, nullptr);
  if (rc != SQLITE_OK) return -1;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) identity[columnText(st, 0)] = columnText(st, 1);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return -1;
  // DONE is not an error here, so rc is set back to OK.
  rc = SQLITE_OK;
  // A missing item reads as empty through operator[], so a file without it is not ours.
  if (identity["format"] != kFormatMark || identity["file"] != identityLabel(l)) return 27;

  for (const auto& [name, sql] : indexSql(l)) {
    // Each index must have both the exact text and the record table as its table. The first one
    // that fails gives 46.
    if (!has(name, "index", sql) || indexTable[name] != l.table) return 46;
  }
  return 0;
}

}  // namespace dw::engine
