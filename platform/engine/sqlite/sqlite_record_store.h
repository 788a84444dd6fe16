#pragma once
#include <memory>
#include <string>

#include "platform/engine/layout.h"
#include "platform/engine/record_store.h"

// The record engine on SQLite: one database file per data file in a
// directory, shared by the processes of one host (WAL journal,
// synchronous=FULL, a busy handler bounded by the wait limit). A hold is a
// write transaction on the whole file. workSteps() counts SQLite
// virtual-machine steps of the file's statements.
namespace dw::engine::sqlite {

std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, std::string path);

}  // namespace dw::engine::sqlite
