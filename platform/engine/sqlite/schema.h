#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/layout.h"

struct sqlite3;

// The SQL shape of a data file, and the check that a database has it.
//
// A data file holds the record table (pos INTEGER PRIMARY KEY AUTOINCREMENT,
// one column per field, TEXT with binary collation for STRINGs so they
// compare as code page 437 bytes, REAL for REALs, and the memo as the last
// column), a small identity table that marks the file as ours, and one index
// per key (key columns, then pos). Positions are never reused, so a saved
// record position can never point at a different record later.
namespace dw::engine {

inline constexpr const char* kIdentityTable = "deskwatch_file";
inline constexpr const char* kFormatMark = "Deskwatch record file 1";

std::string tableSql(const FileLayout& layout);
std::string identityTableSql();
// Every index the file must have: (name, CREATE INDEX statement).
std::vector<std::pair<std::string, std::string>> indexSql(const FileLayout& layout);

// Compares the database's schema with the layout, reading only the schema
// and the identity table. Returns 0 when everything is there, 27 when the
// database is not one of our files for this layout, 46 when an index is
// missing or not the one we create. A failing SQLite call returns -1 and
// leaves its result code in `rc`.
int checkSchema(sqlite3* db, const FileLayout& layout, int& rc);

}  // namespace dw::engine
