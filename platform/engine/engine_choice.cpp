/*
 * Picks the engine from DESK_DATABASE. Empty or unset means the SQLite file at the given path; any
 * other value means a PostgreSQL table reached through that connection string. makeStore routes
 * between makeFileStore and makeDatabaseStore, and connectAhead opens connections early only when
 * a setting is present.
 */
#include "platform/engine/engine_choice.h"

#include <cstdlib>

#include "platform/engine/pg/pg_connection.h"
#include "platform/engine/pg/pg_record_store.h"
#include "platform/engine/pg/pg_session.h"
#include "platform/engine/sqlite/sqlite_record_store.h"

namespace dw::engine {

std::string databaseSetting() {
  const char* v = std::getenv(kDatabaseVariable);
  return v ? std::string(v) : std::string();
}

std::string shownFileName(const FileLayout& layout, const std::string& path, const std::string& setting) {
  if (setting.empty()) return path;
  return layout.table + " in database " + pg::databaseName(setting);
}

void connectAhead(int files) {
  const std::string setting = databaseSetting();
  if (!setting.empty()) pg::Connection::connectAhead(setting, files);
}

std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, const std::string& path, const std::string& setting) {
  if (setting.empty()) return makeFileStore(layout, path);
  return makeDatabaseStore(layout, setting, path);
}

std::unique_ptr<RecordStore> makeFileStore(const FileLayout& layout, std::string path) {
  return sqlite::makeStore(layout, std::move(path));
}

std::unique_ptr<RecordStore> makeDatabaseStore(const FileLayout& layout, std::string conninfo, std::string name) {
  // Without a given name, the store goes by the layout's file name, such as "TRACK.DAT".
  if (name.empty()) name = layout.fileName;
  return pg::makeStore(layout, std::move(conninfo), std::move(name));
}

}  // namespace dw::engine
