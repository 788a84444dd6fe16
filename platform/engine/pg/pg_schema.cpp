/*
 * Turns a file layout into the SQL for its table and indexes, checks an existing table against
 * that layout, and creates tables or rebuilds their indexes. indexSql, built from indexFields,
 * indexName and columnList, is the one source of index statements for both createTable and
 * rebuildIndexes. checkSchema compares the catalogue's answers with the same derivations
 * (tableSql's column order, memoColumns, columnNumbers), so creation and checking must change
 * together. bindMemo and readMemo are each other's inverse for the memo columns, and failures are
 * reported through setError with the codes listed in the header.
 */
#include "platform/engine/pg/pg_schema.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/engine/pg/pg_count.h"
#include "platform/engine/pg/pg_search_index.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

// Serialises the creation of tables among stations starting at once.
constexpr const char* kCreateLock = "SELECT pg_advisory_xact_lock(1148416843)";

// Quotes each field's name and follows it with sep, then ends with pos, so fields {2, 0} with sep
// ", " gives field 2, field 0, pos.
std::string columnList(const FileLayout& l, const std::vector<int>& fields, const char* sep) {
  std::string s;
  for (int f : fields) {
    s += quoted(l.fields[static_cast<std::size_t>(f)].name);
    s += sep;
  }
  return s + "pos";
}

// The column numbers of an index on `fields` then pos, as the catalogue
// lists them ("3 4 1"), from the table's column numbers by name.
std::string columnNumbers(const FileLayout& l, const std::vector<int>& fields,
                          const std::map<std::string, std::string>& number) {
  // number.at throws for an absent name; checkSchema calls this only after every column has
  // matched the layout, so each field name and pos is present.
  std::string s;
  for (int f : fields) s += number.at(l.fields[static_cast<std::size_t>(f)].name) + " ";
  return s + number.at("pos");
}

// Index numbers count keys first, then filtered indexes: with 2 keys, i = 3 is filteredIndexes[1],
// whose columns are its filter fields followed by its key's fields.
std::vector<int> indexFields(const FileLayout& l, std::size_t i) {
  if (i < l.keys.size()) return l.keys[i].fields;
  const FilteredIndexDesc& x = l.filteredIndexes[i - l.keys.size()];
  std::vector<int> cols = x.filterFields;
  const auto& kf = l.keys[static_cast<std::size_t>(x.key)].fields;
  cols.insert(cols.end(), kf.begin(), kf.end());
  return cols;
}

// Uses the same numbering as indexFields.
std::string indexName(const FileLayout& l, std::size_t i) {
  return i < l.keys.size() ? l.keys[i].name : l.filteredIndexes[i - l.keys.size()].name;
}

// pos is generated always, so an insert cannot supply it. Field columns follow in layout order and
// the memo columns come last, the exact order checkSchema expects.
std::string tableSql(const FileLayout& l) {
  std::string s = "CREATE TABLE " + quoted(l.table) + " (pos bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
  for (const FieldDesc& f : l.fields) {
    s += ", " + quoted(f.name);
    s += f.kind == FieldKind::Real ? " float8 NOT NULL DEFAULT 0" : " bytea NOT NULL DEFAULT ''";
  }
  for (const std::string& m : memoColumns(l)) s += ", " + m + " bytea NOT NULL DEFAULT ''";
  return s + ")";
}

// A single text parameter, for the catalogue queries that cast $1::text.
Params text(std::string_view a) {
  Params p;
  p.bytes(a);
  return p;
}

}  // namespace

std::vector<std::string> memoColumns(const FileLayout& l) {
  // A memoSize of zero or less means the table has no memo column.
  if (l.memoSize <= 0) return {};
  if (l.memoHalves) return {"memo", "memo_after"};
  return {"memo"};
}

// Cuts the memo to memoSize (a negative size counts as 0) and binds each part without its trailing
// blanks. With memoSize 10 and "AB   CD   ", half is 5, so "AB" goes to memo and "CD" to
// memo_after. A memo shorter than half puts everything into memo and leaves memo_after empty.
void bindMemo(const FileLayout& l, std::span<const std::uint8_t> memo, Params& p) {
  auto bind = [&](std::span<const std::uint8_t> part) {
    std::size_t n = part.size();
    while (n > 0 && part[n - 1] == ' ') --n;
    p.bytes(std::string_view(reinterpret_cast<const char*>(part.data()), n));
  };
  memo = memo.first(std::min(memo.size(), static_cast<std::size_t>(std::max(l.memoSize, 0))));
  if (!l.memoHalves) return bind(memo);
  const std::size_t half = std::min(memo.size(), static_cast<std::size_t>(l.memoSize / 2));
  bind(memo.first(half));
  bind(memo.subspan(half));
}

// first is the result column of memo. Each stored value is copied into its part, cut to the part's
// length, and the rest is blank-filled, so a stored "AB" in a 5-byte half reads back as "AB   ".
void readMemo(const FileLayout& l, const Result& r, int row, int first, std::span<std::uint8_t> memo) {
  auto fill = [&](int col, std::span<std::uint8_t> out) {
    const std::string_view v = r.bytes(row, col);
    const std::size_t n = std::min(v.size(), out.size());
    if (n) std::memcpy(out.data(), v.data(), n);
    std::memset(out.data() + n, ' ', out.size() - n);
  };
  if (!l.memoHalves) return fill(first, memo);
  const std::size_t half = std::min(memo.size(), static_cast<std::size_t>(l.memoSize / 2));
  fill(first, memo.first(half));
  fill(first + 1, memo.subspan(half));
}

// Doubles each embedded double quote: a"b becomes "a""b", wrapped in quotes.
std::string quoted(std::string_view name) {
  std::string s = "\"";
  for (char c : name) {
    if (c == '"') s += '"';
    s += c;
  }
  return s + "\"";
}

std::string sqlType(const FieldDesc& f) { return f.kind == FieldKind::Real ? "::float8" : "::bytea"; }

// Gives one (name, CREATE INDEX) per key and per filtered index, in indexFields numbering.
std::vector<std::pair<std::string, std::string>> indexSql(const FileLayout& l) {
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i < l.keys.size() + l.filteredIndexes.size(); ++i) {
    const std::string name = indexName(l, i);
    out.emplace_back(name, "CREATE INDEX " + quoted(name) + " ON " + quoted(l.table) + " (" +
                               columnList(l, indexFields(l, i), ", ") + ")");
  }
  return out;
}

int schemaProblem(Connection& c, bool creating) {
  // The search path's schemas in order ("$user" as the role's name, and
  // left out when there is no such schema, as the server does).
  Result r = c.run(
      "SELECT name, user_schema, n.oid IS NOT NULL, coalesce(has_schema_privilege(n.oid, 'USAGE'), false), "
      "coalesce(has_schema_privilege(n.oid, 'CREATE'), false) "
      "FROM (SELECT CASE WHEN btrim(x, ' \"') = '$user' THEN current_user::text ELSE btrim(x, ' \"') END AS name, "
      "btrim(x, ' \"') = '$user' AS user_schema, i "
      "FROM unnest(string_to_array(current_setting('search_path'), ',')) WITH ORDINALITY AS p(x, i)) s "
      "LEFT JOIN pg_namespace n ON n.nspname = s.name ORDER BY i",
      Params(), Doing::Open, Sent::Once);
  // A failed question returns -1 and leaves the error that run set.
  if (!r.ok()) return -1;
  for (int i = 0; i < r.rows(); ++i) {
    const std::string name = r.text(i, 0);
    const bool exists = r.text(i, 2) == "t";
    // Empty entries and a "$user" entry with no schema are skipped. The first remaining entry
    // decides the outcome, as the loop returns on it.
    if (name.empty() || (!exists && r.text(i, 1) == "t")) continue;
    if (!exists) {
      setError(3, errtext::schemaNotFound(name));
      return 3;
    }
    // USAGE is always required; CREATE is required only when creating.
    if (r.text(i, 3) != "t" || (creating && r.text(i, 4) != "t")) {
      setError(5, errtext::noRightsOnSchema(name));
      return 5;
    }
    return 0;
  }
  // Every entry was skipped, so no schema applies.
  setError(3, errtext::schemaNotFound("(NONE IN SEARCH_PATH)"));
  return 3;
}

int checkSchema(Connection& c, const FileLayout& l, int* counting, int* stationLock, int* searchIndex) {
  // Catalogue queries answer in text; the names go as text parameters. All
  // of them go at once, in one round trip; the one that fails when the
  // identity table is missing or not ours goes last, so that the others
  // still run.
  const Params table = text(quoted(l.table));
  const Params identity = text(kIdentityTable);
  const Params label = text(l.label);
  // Steps 0 to 3 have fixed places. Counting, when asked, lands at 4. The station lock and search
  // index steps are appended and their places are recorded, because which of them are present
  // varies.
  std::vector<Connection::Step> q(4);
  q[0] = {"SELECT relkind::text FROM pg_class WHERE oid = to_regclass($1::text)", &table, Doing::Open, Sent::Once, {}};
  q[1] = {"SELECT attname::text, format_type(atttypid, atttypmod), attnotnull::text, attidentity::text, "
          "attnum::text AS number FROM pg_attribute "
          "WHERE attrelid = to_regclass($1::text) AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
          &table, Doing::Open, Sent::Once, {}};
  q[2] = {"SELECT to_regclass($1::text) IS NOT NULL", &identity, Doing::Open, Sent::Once, {}};
  // Column numbers and options as the catalogue keeps them: a plain query
  // is planned in a fraction of the time a join through the columns takes.
  q[3] = {"SELECT ic.relname::text, (NOT i.indisunique AND i.indisvalid AND i.indpred IS NULL AND i.indexprs IS NULL "
          "AND ic.relam = (SELECT oid FROM pg_am WHERE amname = 'btree'))::text, i.indkey::text, i.indoption::text "
          "FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = to_regclass($1::text)",
          &table, Doing::Open, Sent::Once, {}};
  if (counting) q.push_back({countingQuestionSql(), &table, Doing::Open, Sent::Once, {}});
  const std::size_t lockStep = q.size();
  if (stationLock) q.push_back({kStationLockSql, nullptr, Doing::Open, Sent::Once, {}});
  const std::size_t searchStep = q.size();
  if (searchIndex) q.push_back({searchIndexQuestionSql(l), &table, Doing::Open, Sent::Once, {}});
  q.push_back({std::string("SELECT format::text FROM ") + kIdentityTable + " WHERE file::text = $1::text", &label,
               Doing::Open, Sent::Once, {}});
  // Inside a transaction of the caller's (a mover's), the identity query
  // failing must not end it: the checks go within a savepoint.
  const bool inBlock = c.native() && PQtransactionStatus(c.native()) == PQTRANS_INTRANS;
  if (inBlock) {
    q.insert(q.begin(), Connection::Step{"SAVEPOINT desk_check", nullptr, Doing::Open, Sent::Once, {}});
    q.push_back({"RELEASE SAVEPOINT desk_check", nullptr, Doing::Open, Sent::Once, {}});
  }
  c.runTogether(q);
  // The error code is read here, before the rollback below can replace it, and is restored at 242.
  const int failure = errorCode();
  if (inBlock) {
    const bool released = q.back().result.ok();
    // The savepoint steps are removed first, so the fixed places above hold again.
    q.erase(q.begin());
    q.pop_back();
    if (!released && !c.broken()) {
      const std::string why = errorText();
      c.command("ROLLBACK TO SAVEPOINT desk_check; RELEASE SAVEPOINT desk_check", Doing::Open);
      setError(failure, why);
    }
  }
  // A failure before the last query (the connection, the server): as it is.
  for (std::size_t i = 0; i + 1 < q.size(); ++i)
    if (!q[i].result.ok()) return -1;
  // These are read before the table checks, so the caller gets them even when the table is missing
  // or not ours.
  if (counting) *counting = countingState(q[4].result, l);
  if (stationLock) *stationLock = q[lockStep].result.text(0, 0) == "t" ? 1 : 0;
  if (searchIndex) *searchIndex = searchIndexState(q[searchStep].result, l);

  const Result& kind = q[0].result;
  // to_regclass gave null, so there is no such table.
  if (kind.rows() == 0) return 2;
  // Only an ordinary table ("r") is accepted; a view or anything else gives 27.
  if (kind.text(0, 0) != "r") return 27;

  const Result& cols = q[1].result;
  // Each entry is name, type, not-null and identity char. pos must be "a" (always identity); other
  // columns have an empty identity, hence the trailing space, e.g. "amt double precision true ".
  std::vector<std::string> want = {"pos bigint true a"};
  for (const FieldDesc& f : l.fields) want.push_back(f.name + (f.kind == FieldKind::Real ? " double precision true " : " bytea true "));
  for (const std::string& m : memoColumns(l)) want.push_back(m + " bytea true ");
  // Both the count and the attnum order must match exactly.
  if (cols.rows() != static_cast<int>(want.size())) return 27;
  std::map<std::string, std::string> number;
  for (int r = 0; r < cols.rows(); ++r) {
    const std::string have = cols.text(r, 0) + " " + cols.text(r, 1) + " " + cols.text(r, 2) + " " + cols.text(r, 3);
    if (have != want[static_cast<std::size_t>(r)]) return 27;
    number[cols.text(r, 0)] = cols.text(r, 4);
  }

  if (q[2].result.text(0, 0) != "t") return 27;
  const Result& format = q.back().result;
  // The format query fails on an identity table without the expected columns; code 36 is taken as
  // that case.
  if (!format.ok()) {
    // An identity table of another shape: not ours.
    if (failure == 36) return 27;
    return -1;
  }
  // Exactly one row carrying our mark is required.
  if (format.rows() != 1 || format.text(0, 0) != kFormatMark) return 27;

  const Result& idx = q[3].result;
  std::map<std::string, std::string> have;
  for (int r = 0; r < idx.rows(); ++r) have[idx.text(r, 0)] = idx.text(r, 1) + " " + idx.text(r, 2) + " " + idx.text(r, 3);
  for (std::size_t i = 0; i < l.keys.size() + l.filteredIndexes.size(); ++i) {
    const std::vector<int> fields = indexFields(l, i);
    // Expects one 0 (default ascending order) per index column including pos. Two fields give "0 0
    // 0", so the full expectation looks like "true 3 4 1 0 0 0". Extra indexes on the table are
    // not looked at.
    std::string options = "0";
    for (std::size_t j = 0; j < fields.size(); ++j) options += " 0";
    auto it = have.find(indexName(l, i));
    if (it == have.end() || it->second != "true " + columnNumbers(l, fields, number) + " " + options) return 46;
  }
  return 0;
}

// Runs in its own BEGIN/COMMIT unless inTransaction. fail rolls back only a transaction this
// function began, keeping the error. Inside the caller's transaction it just returns false and
// leaves the rollback to the caller.
bool createTable(Connection& c, const FileLayout& l, bool inTransaction) {
  if (!inTransaction && !c.command("BEGIN", Doing::Write)) return false;
  auto fail = [&] { return inTransaction ? false : c.rollbackKeepingError(); };
  // The transaction-level advisory lock is held until commit or rollback. A second station
  // starting at once waits here and then finds the table.
  if (!c.command(kCreateLock, Doing::Write)) return fail();
  Result exists = c.run("SELECT to_regclass($1::text) IS NOT NULL", text(quoted(l.table)), Doing::Write, Sent::Once);
  if (!exists.ok()) return fail();
  if (exists.text(0, 0) == "t") {
    // Made meanwhile by another station, or a table that is not ours: left
    // alone either way, and nothing is added beside it (opening tells which).
    if (!inTransaction && !c.command("COMMIT", Doing::Write)) return fail();
    clearError();
    return true;
  }
  // IF NOT EXISTS is used because one identity table serves every file, and it is made along with
  // the first file.
  if (!c.command(std::string("CREATE TABLE IF NOT EXISTS ") + kIdentityTable +
                     " (file text PRIMARY KEY, format text NOT NULL)",
                 Doing::Write))
    return fail();
  if (!c.command(tableSql(l), Doing::Write)) return fail();
  for (const auto& [name, sql] : indexSql(l)) {
    if (!c.command(sql, Doing::Write)) return fail();
  }
  Params mark;
  mark.bytes(l.label).bytes(kFormatMark);
  // An existing entry for this label is given the current mark rather than failing the insert.
  Result r = c.run(std::string("INSERT INTO ") + kIdentityTable +
                       " (file, format) VALUES ($1::text, $2::text) ON CONFLICT (file) DO UPDATE SET format = EXCLUDED.format",
                   mark, Doing::Write, Sent::Once);
  if (!r.ok()) return fail();
  // A failure in any later step rolls back the table, indexes and identity entry together.
  if (!installCounting(c, l, true)) return fail();
  // Without pg_trgm the table goes without its search index (opening
  // tells so), not without the table.
  if (addSearchIndex(c, l, true, true) == SearchIndexAdded::Failed) return fail();
  if (!inTransaction && !c.command("COMMIT", Doing::Write)) return fail();
  clearError();
  return true;
}

// Lists the indexes now on the table. Each of ours that is present is dropped, then each is
// created. Indexes not named by the layout stay untouched.
bool rebuildIndexes(Connection& c, const FileLayout& l, bool inTransaction) {
  if (!inTransaction && !c.command("BEGIN", Doing::Write)) return false;
  auto fail = [&] { return inTransaction ? false : c.rollbackKeepingError(); };
  Result idx = c.run("SELECT ic.relname::text FROM pg_index i JOIN pg_class ic ON ic.oid = i.indexrelid WHERE i.indrelid = to_regclass($1::text)",
                     text(quoted(l.table)), Doing::Write, Sent::Once);
  if (!idx.ok()) return fail();
  std::set<std::string> onTable;
  for (int r = 0; r < idx.rows(); ++r) onTable.insert(idx.text(r, 0));
  for (const auto& [name, sql] : indexSql(l)) {
    if (onTable.count(name) && !c.command("DROP INDEX " + quoted(name), Doing::Write)) return fail();
    if (!c.command(sql, Doing::Write)) return fail();
  }
  if (!inTransaction && !c.command("COMMIT", Doing::Write)) return fail();
  clearError();
  return true;
}

}  // namespace dw::engine::pg
