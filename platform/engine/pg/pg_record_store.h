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
//                      wait limit), "DATABASE NOT FOUND",
//                      "INVALID DESK_DATABASE SETTING"
//    5 ACCESS DENIED   the server refused the role or the table
//    4 TOO MANY OPEN FILES  the server has no connection slot left
//   14 "DATABASE CONNECTION LOST": the connection broke during use; a hold
//                      or batch under way is lost with its transaction
//                      (nothing of it was written). The next operation
//                      connects anew.
//   36 INVALID DATA FILE   a table changed under us (a column dropped)
// workSteps() counts the rows the server scanned in the table and the
// entries it read from the table's indexes (its statistics, all sessions;
// an index-only count reads no row but every entry it counts): what a step
// costs on the server's side.
namespace dw::engine::pg {

std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, std::string conninfo, std::string path);

}  // namespace dw::engine::pg
