#pragma once
#include <string>

#include "platform/engine/layout.h"
#include "platform/engine/pg/pg_connection.h"

// The history companion of a data file on the database server: a table of
// its own beside the file's (its own identity row, its own count), written
// in the same transaction as each change of the file. The ROLE column is
// filled by the server with the session's role.
namespace dw::engine::pg {

// After the file itself checked out as ours: the companion is there (made
// now when missing: a schema from before the history), with its indexes. 0, or a
// code as checkSchema gives (27 not ours, 46 an index missing), -1 with the
// error set.
int prepareHistoryTable(Connection& c, const FileLayout& history);

// The INSERT of an entry, its parameters the entry's fields but ROLE, then
// the memo's columns (the explanation before and after), each without its
// trailing blanks.
std::string historyInsertSql(const FileLayout& history);

// The entry of a change as parameters of historyInsertSql; false when the
// change changed nothing (no entry).
bool historyParams(const HistoryDesc& desc, const HistoryChange& change, Params& out);

}  // namespace dw::engine::pg
