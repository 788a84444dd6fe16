#pragma once
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Small pieces between the record engine and SQLite: owned values for cursor
// anchors, statement binding, the busy handler and the mapping of SQLite
// results onto the system's error codes.
namespace dw::engine {

// A column value kept beyond the statement that produced it, with its SQLite
// type, so that a cursor anchor compares exactly as the stored value does.
struct Value {
  enum class Type { Null, Integer, Real, Text, Blob } type = Type::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string bytes;

  static Value ofReal(double d) {
    Value v;
    v.type = Type::Real;
    v.real = d;
    return v;
  }
  static Value ofText(std::string_view s) {
    Value v;
    v.type = Type::Text;
    v.bytes.assign(s);
    return v;
  }
  static Value fromColumn(sqlite3_stmt* st, int col);
};

int bindValue(sqlite3_stmt* st, int index, const Value& v);
int bindText(sqlite3_stmt* st, int index, std::string_view bytes);

// Resets a statement (ending its read transaction) when it goes out of scope.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* st) : st_(st) {}
  ~StatementUse() {
    if (st_) {
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
    }
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* st_;
};

// Retries with short sleeps until the wait limit has passed since the first
// refusal of the current operation.
struct BusyWait {
  std::chrono::steady_clock::time_point start;
  static int handler(void* self, int count);
};

// What the failure meant for the caller.
enum class Doing { Open, Read, Write, Hold };

// The system's error code (and text) for an SQLite failure on `db`.
// Sets the engine's last error; never returns 0.
int setSqliteError(sqlite3* db, int rc, Doing doing);

}  // namespace dw::engine
