#include "platform/engine/pg/pg_count.h"

#include "platform/engine/pg/pg_schema.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

// Serialises installs among stations starting at once (the same lock as
// table creation).
constexpr const char* kInstallLock = "SELECT pg_advisory_xact_lock(1148416843)";

// A file's rows are folded every 64 rows added to the side table: summing
// them costs nothing next to a statement's round trip. Inside a batch of
// the engine the changes add up in a setting of the transaction instead,
// and the batch writes their sum as one row when it commits: a bulk load
// adds one row, not one per record (each of which would stay in the table
// until the load ends, and make every fold on the way read them all).
constexpr const char* kFunctionBody = R"(
DECLARE
  d bigint;
  i bigint;
BEGIN
  SELECT count(*) INTO d FROM changed;
  IF d = 0 THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'DELETE' THEN
    d := -d;
  END IF;
  IF current_setting('deskwatch.batch', true) = 'on' THEN
    PERFORM set_config('deskwatch.pending', (coalesce(nullif(current_setting('deskwatch.pending', true), ''), '0')::bigint + d)::text, true);
    RETURN NULL;
  END IF;
  INSERT INTO deskwatch_counts (file, n) VALUES (TG_ARGV[0], d) RETURNING id INTO i;
  IF i % 64 = 0 AND pg_try_advisory_xact_lock(hashtext('deskwatch_counts'), hashtext(TG_ARGV[0])) THEN
    WITH gone AS (DELETE FROM deskwatch_counts WHERE file = TG_ARGV[0] RETURNING n)
    INSERT INTO deskwatch_counts (file, n) SELECT TG_ARGV[0], sum(gone.n) FROM gone HAVING count(*) > 0;
  END IF;
  RETURN NULL;
END
)";

constexpr const char* kEmptiedBody = R"(
BEGIN
  DELETE FROM deskwatch_counts WHERE file = TG_ARGV[0];
  RETURN NULL;
END
)";

struct Trigger {
  const char* name;
  const char* event;
  const char* function;
  const char* transition;  // "" for none
  int type;                // pg_trigger.tgtype: AFTER, per statement, the event bit
};

constexpr Trigger kTriggers[] = {
    {"deskwatch_count_added", "INSERT", "deskwatch_count_rows", "NEW TABLE AS changed", 4},
    {"deskwatch_count_removed", "DELETE", "deskwatch_count_rows", "OLD TABLE AS changed", 8},
    {"deskwatch_count_emptied", "TRUNCATE", "deskwatch_count_emptied", "", 32},
};

constexpr const char* kTableShape = "id bigint true a,file text true ,n bigint true ";

Params text(std::string_view a) {
  Params p;
  p.bytes(a);
  return p;
}

}  // namespace

namespace {

// The changes of the batch under way in this session, not yet written.
constexpr const char* kPending = "coalesce(nullif(current_setting('deskwatch.pending', true), ''), '0')::int8";

}  // namespace

std::string countSql(int labelParam) {
  return std::string("SELECT coalesce(sum(n), 0)::int8 + ") + kPending + " FROM " + kCountTable + " WHERE file = $" +
         std::to_string(labelParam) + "::text";
}

std::string pendingCountSql(int labelParam) {
  return std::string("INSERT INTO ") + kCountTable + " (file, n) SELECT $" + std::to_string(labelParam) + "::text, p FROM (SELECT " +
         kPending + " AS p) s WHERE p <> 0";
}

std::string countingQuestionSql() {
  return "SELECT coalesce((SELECT string_agg(attname::text || ' ' || format_type(atttypid, atttypmod) || ' ' || "
      "attnotnull::text || ' ' || attidentity::text, ',' ORDER BY attnum) FROM pg_attribute "
      "WHERE attrelid = to_regclass('deskwatch_counts') AND attnum > 0 AND NOT attisdropped), ''), "
      "coalesce((SELECT prosrc FROM pg_proc WHERE oid = to_regprocedure('deskwatch_count_rows()')), ''), "
      "coalesce((SELECT prosrc FROM pg_proc WHERE oid = to_regprocedure('deskwatch_count_emptied()')), ''), "
      "coalesce((SELECT string_agg(tgname::text || ':' || tgtype::text || ':' || tgenabled::text || ':' || "
      "p.proname::text || ':' || encode(tgargs, 'escape'), ',' ORDER BY tgname) "
      "FROM pg_trigger t JOIN pg_proc p ON p.oid = t.tgfoid "
      "WHERE t.tgrelid = to_regclass($1::text) AND NOT t.tgisinternal AND t.tgname::text LIKE 'deskwatch_count%' "
      "AND p.pronamespace = (SELECT relnamespace FROM pg_class WHERE oid = to_regclass('deskwatch_counts'))), ''), "
      "(to_regclass('deskwatch_counts_file') IS NOT NULL)::text";
}

int countingState(const Result& r, const FileLayout& l) {
  if (!r.ok()) return -1;
  const std::string shape = r.text(0, 0);
  if (shape.empty()) return 1;
  if (shape != kTableShape) return 27;
  if (r.text(0, 1) != kFunctionBody || r.text(0, 2) != kEmptiedBody) return 1;
  // Listed in name order: added, emptied, removed.
  std::string want;
  for (int i : {0, 2, 1}) {
    const Trigger& t = kTriggers[i];
    if (!want.empty()) want += ",";
    want += std::string(t.name) + ":" + std::to_string(t.type) + ":O:" + t.function + ":" + l.label + "\\000";
  }
  return r.text(0, 3) == want && r.text(0, 4) == "true" ? 0 : 1;
}

int checkCounting(Connection& c, const FileLayout& l) {
  Params p;
  p.bytes(quoted(l.table));
  return countingState(c.run(countingQuestionSql(), p, Doing::Open, Sent::Once), l);
}

bool installCounting(Connection& c, const FileLayout& l, bool inTransaction) {
  if (!inTransaction && !c.command("BEGIN", Doing::Write)) return false;
  auto fail = [&] { return inTransaction ? false : c.rollbackKeepingError(); };
  const std::string table = quoted(l.table);
  // Writers of the table wait until the seed is in: a record added between
  // counting and the triggers taking over would be lost from the count.
  if (!c.command(kInstallLock, Doing::Write) || !c.command("LOCK TABLE " + table + " IN SHARE ROW EXCLUSIVE MODE", Doing::Write))
    return fail();
  if (!c.command(std::string("CREATE TABLE IF NOT EXISTS ") + kCountTable +
                     " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, file text NOT NULL, n bigint NOT NULL)",
                 Doing::Write) ||
      !c.command(std::string("CREATE INDEX IF NOT EXISTS deskwatch_counts_file ON ") + kCountTable + " (file, n)", Doing::Write))
    return fail();
  // The functions resolve deskwatch_counts in the schema they were made in,
  // whatever the search path of the session that fires them.
  if (!c.command(std::string("CREATE OR REPLACE FUNCTION deskwatch_count_rows() RETURNS trigger LANGUAGE plpgsql "
                             "SET search_path FROM CURRENT AS $body$") + kFunctionBody + "$body$",
                 Doing::Write) ||
      !c.command(std::string("CREATE OR REPLACE FUNCTION deskwatch_count_emptied() RETURNS trigger LANGUAGE plpgsql "
                             "SET search_path FROM CURRENT AS $body$") + kEmptiedBody + "$body$",
                 Doing::Write))
    return fail();
  for (const Trigger& t : kTriggers) {
    if (!c.command(std::string("DROP TRIGGER IF EXISTS ") + t.name + " ON " + table, Doing::Write)) return fail();
    std::string sql = std::string("CREATE TRIGGER ") + t.name + " AFTER " + t.event + " ON " + table;
    if (*t.transition) sql += std::string(" REFERENCING ") + t.transition;
    sql += std::string(" FOR EACH STATEMENT EXECUTE FUNCTION ") + t.function + "('" + l.label + "')";
    if (!c.command(sql, Doing::Write)) return fail();
  }
  Params label = text(l.label);
  if (!c.run(std::string("DELETE FROM ") + kCountTable + " WHERE file = $1::text", label, Doing::Write, Sent::Once).ok() ||
      !c.run(std::string("INSERT INTO ") + kCountTable + " (file, n) SELECT $1::text, count(*) FROM " + table, label,
             Doing::Write, Sent::Once)
           .ok())
    return fail();
  // The seed counted this transaction's own changes too: a batch under way
  // starts its changes afresh from it.
  if (!c.command("SELECT set_config('deskwatch.pending', '0', true)", Doing::Write)) return fail();
  if (!inTransaction && !c.command("COMMIT", Doing::Write)) return fail();
  clearError();
  return true;
}

}  // namespace dw::engine::pg
