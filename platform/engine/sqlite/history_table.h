#pragma once
#include <string>
#include <vector>

#include "platform/engine/layout.h"

struct sqlite3;

// The history companion of a data file on SQLite: its own table (and
// indexes) inside the data file it belongs to, so that a write and its entry
// commit in one transaction. It has the shape of any record table
// (schema.h); the identity mark is the owner's.
//
// A file made before the history existed gets the table when it is first
// opened by a station of this version.
namespace dw::engine {

// The statements that make the table and its indexes.
std::vector<std::string> historyTableSql(const FileLayout& history);

// 0: the table and its indexes are there as we make them; 1: the table is
// not there but the file is ours (the identity mark names the owner);
// 27: the file or the table is not ours; 46: an index is missing or not
// ours. -1: an SQLite call failed, its result code in `rc`.
int checkHistoryTable(sqlite3* db, const FileLayout& history, int& rc);

// Makes the table when it is missing, in a write transaction of its own
// (another station may be doing the same: the check is made again inside
// it). Returns the SQLite result.
int addMissingHistoryTable(sqlite3* db, const FileLayout& history);

}  // namespace dw::engine
