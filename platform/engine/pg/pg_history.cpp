#include "platform/engine/pg/pg_history.h"

#include <algorithm>
#include <vector>

#include "platform/engine/image_bytes.h"
#include "platform/engine/pg/pg_schema.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

bool isRole(const FieldDesc& f) { return f.name == "role"; }

// The companion is counted by its rows, not by the counting triggers that
// every table gets when it is made: they would cost each save a row.
bool dropCounting(Connection& c, const FileLayout& history) {
  for (const char* trigger : {"deskwatch_count_added", "deskwatch_count_removed", "deskwatch_count_emptied"}) {
    if (!c.command(std::string("DROP TRIGGER IF EXISTS ") + trigger + " ON " + quoted(history.table), Doing::Write))
      return false;
  }
  return true;
}

// Makes the table as the others are made, then as the companion wants it,
// all in one transaction under the lock of making tables: a station that
// finds it sees it finished.
bool makeHistoryTable(Connection& c, const FileLayout& history) {
  if (!c.command("BEGIN", Doing::Write)) return false;
  if (!createTable(c, history, true) || !dropCounting(c, history)) return c.rollbackKeepingError();
  if (!c.command("COMMIT", Doing::Write)) return c.rollbackKeepingError();
  clearError();
  return true;
}

}  // namespace

int prepareHistoryTable(Connection& c, const FileLayout& history) {
  int counting = 1;
  int check = checkSchema(c, history, &counting);
  if (check == 0) return counting == 1 || dropCounting(c, history) ? 0 : -1;
  if (check != 2) return check;
  const bool made = c.applyWaitLimit(Doing::Write) && makeHistoryTable(c, history);
  // Stations opening at once: the one that waited for another's creation
  // may have looked for the table with the catalogue as it was before, and
  // failed making it again; a fresh look tells.
  const int code = errorCode();
  const std::string text = errorText();
  check = checkSchema(c, history, &counting);
  if (!made && check != 0) {
    setError(code, text);
    return -1;
  }
  if (check == 0 && counting != 1 && !dropCounting(c, history)) return -1;
  return check;
}

std::string historyInsertSql(const FileLayout& history) {
  std::string cols, values;
  int n = 0;
  for (const FieldDesc& f : history.fields) {
    cols += (cols.empty() ? "" : ", ") + quoted(f.name);
    values += values.empty() ? "" : ", ";
    // The role as the server knows it, blank-filled like every STRING.
    values += isRole(f) ? "convert_to(rpad(current_user::text, " + std::to_string(f.width) + "), 'UTF8')"
                        : "$" + std::to_string(++n) + sqlType(f);
  }
  // The explanations before and after, in columns of their own, each as
  // it is without its trailing blanks: a version takes the room of what it
  // holds, and the server packs nothing.
  for (const std::string& m : memoColumns(history)) {
    cols += ", " + m;
    values += ", $" + std::to_string(++n) + "::bytea";
  }
  return "INSERT INTO " + quoted(history.table) + " (" + cols + ") VALUES (" + values + ")";
}

bool historyParams(const HistoryDesc& desc, const HistoryChange& change, Params& out) {
  std::vector<std::uint8_t> image, memo;
  if (!desc.entry(change, image, memo)) return false;
  const FileLayout& l = *desc.layout;
  image.resize(static_cast<std::size_t>(l.recordSize), 0);
  for (const FieldDesc& f : l.fields) {
    if (isRole(f)) continue;
    const std::uint8_t* at = image.data() + f.offset;
    if (f.kind == FieldKind::Real) {
      const double d = getReal(at);
      out.real(d == 0.0 ? 0.0 : d);
    } else {
      out.bytes(std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(f.width)));
    }
  }
  if (l.memoSize > 0) {
    memo.resize(static_cast<std::size_t>(l.memoSize), ' ');
    bindMemo(l, memo, out);
  }
  return true;
}

}  // namespace dw::engine::pg
