#pragma once
#include <memory>
#include <string>

#include "platform/engine/layout.h"

// Which engine keeps the data files. DESK_DATABASE, a libpq connection
// string ("host=deskserver dbname=desk", "postgresql://deskserver/desk"),
// puts them as tables into that database, in the schema the connection's
// search path gives; unset or empty, they are the SQLite files in the
// current directory. A program started by another inherits its setting, so
// both programs of a station always work on the same data.
namespace dw::engine {

class RecordStore;

inline constexpr const char* kDatabaseVariable = "DESK_DATABASE";

// The connection string in DESK_DATABASE; empty for the files.
std::string databaseSetting();

// How messages name a data file: its path on the file engine, "track in
// database desk" on the database engine.
std::string shownFileName(const FileLayout& layout, const std::string& path, const std::string& setting);

// Before a program opens `files` data files one after the other: on the
// database engine their connections are made now, all at once (see
// pg::Connection::connectAhead); on the files, nothing.
void connectAhead(int files);

// The data file of `layout` on the engine the setting names: `path` is the
// file for the file engine (the database engine keeps it only as the
// name the file goes by).
std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, const std::string& path, const std::string& setting);
// The data file at `path` on the file engine, whatever the setting.
std::unique_ptr<RecordStore> makeFileStore(const FileLayout& layout, std::string path);
// The data file as a table in the database `conninfo` names.
std::unique_ptr<RecordStore> makeDatabaseStore(const FileLayout& layout, std::string conninfo, std::string name = {});

}  // namespace dw::engine
