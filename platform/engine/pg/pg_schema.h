#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/layout.h"
#include "platform/engine/pg/pg_connection.h"

// The SQL shape of a data file kept as a table on a database server, and the
// check that a table has it.
//
// A data file is one table in the connection's current schema: `pos` (a
// bigint identity, so positions are never reused), one column per field
// (float8 for REALs, bytea for STRINGs: code page 437 bytes compare as
// unsigned bytes, whatever the database's encoding), and the memo as the
// last column (a memo of halves as two: memo and memo_after, each stored
// without its trailing blanks). One index per key (key columns, then pos). The table
// deskwatch_files beside them names each file of ours with its format, so a
// table of another program under our name is told apart and never changed.
namespace dw::engine::pg {

inline constexpr const char* kIdentityTable = "deskwatch_files";
inline constexpr const char* kFormatMark = "Deskwatch record table 1";

// Stations announce themselves to a mover by a shared advisory lock of the
// schema, held by each connection that has a data file open; a mover that
// replaces the site takes it exclusively for its transaction, without
// waiting (true/false in one row).
inline constexpr const char* kStationLockSql =
    "SELECT pg_try_advisory_lock_shared(hashtext('deskwatch site'), hashtext(current_schema()))";
inline constexpr const char* kMoverLockSql =
    "SELECT pg_try_advisory_xact_lock(hashtext('deskwatch site'), hashtext(current_schema()))";

std::string quoted(std::string_view name);  // a column or table name as SQL
std::string sqlType(const FieldDesc& f);    // its column type, with a cast prefix "::float8"/"::bytea"
std::vector<std::pair<std::string, std::string>> indexSql(const FileLayout& layout);  // (name, CREATE INDEX)

// The columns holding the memo, in order: none, "memo", or "memo" and
// "memo_after" for a memo of halves.
std::vector<std::string> memoColumns(const FileLayout& layout);
// The memo as the parameters of its columns (each part without its trailing
// blanks), and a row's columns from `first` on as the blank-filled memo.
void bindMemo(const FileLayout& layout, std::span<const std::uint8_t> memo, Params& p);
void readMemo(const FileLayout& layout, const Result& r, int row, int first, std::span<std::uint8_t> memo);

// 0 when the table is ours with every index, 2 when there is no such table,
// 27 when the table (or the identity table) is not ours for this layout, 46
// when an index is missing or not the one we create; -1 when a statement
// failed (the error is set).
// With `counting`, the state of the file's counting (as checkCounting gives
// it) is asked in the same round trip and put there; so is the station lock
// (kStationLockSql) with `stationLock`: 1 when it was had, 0 when a mover
// holds the site; and the state of the search index (as searchIndexState
// gives it) with `searchIndex`.
int checkSchema(Connection& c, const FileLayout& layout, int* counting = nullptr, int* stationLock = nullptr,
                int* searchIndex = nullptr);

// When the connection's search path leads to no schema we can use (the
// first schema it names does not exist, or we may not use it, or, for
// `creating`, may not create in it): sets the error that names the schema
// and returns its code; 0 when the schema is usable, -1 when the question
// failed (the error is set).
int schemaProblem(Connection& c, bool creating);

// Creates the table with its indexes and identity, in one transaction and
// never over an existing table (one made meanwhile is left alone).
// `inTransaction`: the caller already holds an open transaction, which the
// table becomes part of.
bool createTable(Connection& c, const FileLayout& layout, bool inTransaction = false);

// Drops and recreates the file's indexes (only those on our table).
// `inTransaction`: the caller already holds an open transaction.
bool rebuildIndexes(Connection& c, const FileLayout& layout, bool inTransaction);

}  // namespace dw::engine::pg
