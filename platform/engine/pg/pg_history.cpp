#include "platform/engine/pg/pg_history.h"

#include <algorithm>
#include <vector>

#include "platform/engine/image_bytes.h"
#include "platform/engine/pg/pg_schema.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

bool isRole(const FieldDesc& f) { return f.name == "role"; }

}  // namespace

int prepareHistoryTable(Connection& c, const FileLayout& history) {
  int check = checkSchema(c, history);
  if (check != 2) return check;
  const bool made = c.applyWaitLimit(Doing::Write) && createTable(c, history);
  // Stations opening at once: the one that waited for another's creation
  // may have looked for the table with the catalogue as it was before, and
  // failed making it again; a fresh look tells.
  const int code = errorCode();
  const std::string text = errorText();
  check = checkSchema(c, history);
  if (!made && check != 0) {
    setError(code, text);
    return -1;
  }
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
  if (history.memoSize > 0) {
    cols += ", memo";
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
    std::size_t n = std::min(memo.size(), static_cast<std::size_t>(l.memoSize));
    while (n > 0 && memo[n - 1] == ' ') --n;
    out.bytes(std::string_view(reinterpret_cast<const char*>(memo.data()), n));
  }
  return true;
}

}  // namespace dw::engine::pg
