#pragma once
#include <memory>
#include <string>

#include "platform/engine/record_store.h"

// The record engine on a database server (PostgreSQL through libpq): one
// table per data file in the schema the connection string leads to, used by
// stations on any number of machines.
//
// Differences from the file engine that callers can see: none in codes or
// order. Holds are row locks: hold() starts a transaction and locks the
// current record (SELECT ... FOR UPDATE, lock_timeout = the wait limit), and
// every record read while holding is locked too, so stations changing
// different records never wait for each other. Failures of the server:
//    3 PATH NOT FOUND  "DATABASE SERVER NOT REACHED" (no answer within the
//                      wait limit, trying again meanwhile when the
//                      connection was lost), "DATABASE NOT FOUND",
//                      "INVALID DESK_DATABASE SETTING", "SERVER OFFERS NO
//                      SSL", "SCHEMA x NOT FOUND"
//    5 ACCESS DENIED   the server refused the role or the table; "NO
//                      PASSWORD IN .PGPASS" (or PGPASSFILE), ".PGPASS
//                      IGNORED: NOT MODE 0600", "NO RIGHTS ON SCHEMA x",
//                      "DATABASE IS READ-ONLY" (a write on a standby)
//    4 TOO MANY OPEN FILES  the server has no connection slot left
//   14 "DATABASE CONNECTION LOST": the connection broke during use; a hold
//                      or batch under way is lost with its transaction
//                      (nothing of it was written, unless its COMMIT was
//                      under way). The next operation connects anew; a read
//                      outside a transaction is sent again by itself.
//   14 "DATABASE SERVER NOT ANSWERING": the wait for the server's answer, or
//                      for a connection, was given up (by the user through
//                      the server wait notice, or past the lock timeout plus
//                      the wait limit); the
//                      connection is dropped and the next operation
//                      connects anew.
//   36 INVALID DATA FILE   a table changed under us (a column dropped)
// workSteps() counts the rows the server scanned in the table and the
// entries it read from the table's indexes (its statistics, all sessions;
// an index-only count reads no row but every entry it counts): what a step
// costs on the server's side.
namespace dw::engine::pg {

std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, std::string conninfo, std::string path);

}  // namespace dw::engine::pg
