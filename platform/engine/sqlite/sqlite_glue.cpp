#include "platform/engine/sqlite/sqlite_glue.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/engine/settings.h"
#include "platform/error.h"
#include "platform/textfile.h"

namespace dw::engine {

Value Value::fromColumn(sqlite3_stmt* st, int col) {
  Value v;
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      v.type = Type::Integer;
      v.integer = sqlite3_column_int64(st, col);
      break;
    case SQLITE_FLOAT:
      v.type = Type::Real;
      v.real = sqlite3_column_double(st, col);
      break;
    case SQLITE_TEXT: {
      v.type = Type::Text;
      const unsigned char* p = sqlite3_column_text(st, col);
      if (p) v.bytes.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
      break;
    }
    case SQLITE_BLOB: {
      v.type = Type::Blob;
      const void* p = sqlite3_column_blob(st, col);
      if (p) v.bytes.assign(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
      break;
    }
    default:
      break;
  }
  return v;
}

int bindText(sqlite3_stmt* st, int index, std::string_view bytes) {
  // Explicit length: embedded NUL bytes and bytes >= 0x80 are kept as they are.
  return sqlite3_bind_text(st, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                           SQLITE_TRANSIENT);
}

int bindValue(sqlite3_stmt* st, int index, const Value& v) {
  switch (v.type) {
    case Value::Type::Integer: return sqlite3_bind_int64(st, index, v.integer);
    case Value::Type::Real: return sqlite3_bind_double(st, index, v.real);
    case Value::Type::Text: return bindText(st, index, v.bytes);
    case Value::Type::Blob:
      return sqlite3_bind_blob(st, index, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
    case Value::Type::Null: break;
  }
  return sqlite3_bind_null(st, index);
}

int BusyWait::handler(void* self, int count) {
  auto* w = static_cast<BusyWait*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) w->start = now;
  const auto limit = waitLimit();
  const auto waited = now - w->start;
  noticeWait(std::chrono::duration_cast<std::chrono::milliseconds>(waited));
  if (waited >= limit) return 0;
  // A hold lasts about one synchronous write (a millisecond or two), and
  // the lock is not queued: poll often, so a freed file is taken at once.
  auto pause = std::chrono::microseconds(100) * (1 << std::min(count, 5));
  pause = std::min(pause, std::chrono::microseconds(2000));
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(limit - waited);
  std::this_thread::sleep_for(std::max(std::chrono::microseconds(50), std::min(pause, left)));
  return 1;
}

int setSqliteError(sqlite3* db, int rc, Doing doing) {
  const int primary = rc & 0xFF;
  int code = 14;
  std::string text;
  switch (primary) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      code = doing == Doing::Hold ? 43 : 32;
      break;
    case SQLITE_NOMEM: code = 8; break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: code = 5; break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE: code = 36; break;
    case SQLITE_CONSTRAINT:
      // Our keys are never unique; only a unique index someone added to the
      // file by hand can refuse a record for its key value.
      code = (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) ? 40 : 13;
      break;
    case SQLITE_FULL: code = 14; text = "DISK FULL"; break;
    case SQLITE_IOERR: code = 14; text = "DISK I/O ERROR"; break;
    case SQLITE_CANTOPEN: {
      const int err = db ? sqlite3_system_errno(db) : 0;
      code = err == ENOENT ? (doing == Doing::Open ? 2 : 3) : err ? codeForErrno(err) : 5;
      break;
    }
    case SQLITE_TOOBIG: code = 13; break;
    case SQLITE_ERROR: {
      // Our statements are fixed; an SQL error means the file was changed
      // under us: a missing index (dropped by hand) needs the keys rebuilt,
      // anything else is a file that no longer has our layout.
      const std::string msg = db ? sqlite3_errmsg(db) : "";
      code = msg.find("no such index") != std::string::npos ? 46 : 36;
      break;
    }
    default: break;
  }
  if (text.empty()) {
    setError(code);
  } else {
    setError(code, text);
  }
  return code;
}

}  // namespace dw::engine
