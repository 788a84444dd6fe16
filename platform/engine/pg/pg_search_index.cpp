#include "platform/engine/pg/pg_search_index.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "platform/engine/pg/pg_schema.h"
#include "platform/engine/settings.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

// Serialises the making of tables and their upkeep among stations starting
// at once (the lock table creation takes).
constexpr const char* kMakeLock = "SELECT pg_advisory_xact_lock(1148416843)";
// Kept as the index's comment: an index under our name without it (or of
// another kind) is not ours to trust.
constexpr const char* kIndexMark = "Deskwatch search index 1";
// A trigram index over long texts is built far faster with room to sort in.
constexpr const char* kBuildMemory = "SET LOCAL maintenance_work_mem = '256MB'";

// Building the index of a large table takes the server minutes, where other
// upkeep takes seconds: its answer is awaited as upkeep under a longer wait
// limit (the user may still give the wait up). Lock waits keep the limit
// the session was given before.
class LongerAnswerWait {
 public:
  LongerAnswerWait() : was_(waitLimit()) { setWaitLimit(std::max<std::chrono::milliseconds>(was_, std::chrono::minutes(2))); }
  ~LongerAnswerWait() { setWaitLimit(was_); }
  LongerAnswerWait(const LongerAnswerWait&) = delete;
  LongerAnswerWait& operator=(const LongerAnswerWait&) = delete;

 private:
  std::chrono::milliseconds was_;
};

std::string literal(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

bool wordByte(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The bytes as encode(..., 'escape') gives them.
std::string escaped(const std::string& bytes) {
  static const char* kOctal = "01234567";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == 0 || c >= 0x80) {
      out += '\\';
      out += kOctal[c >> 6];
      out += kOctal[(c >> 3) & 7];
      out += kOctal[c & 7];
    } else {
      out += ch;
    }
  }
  return out;
}

// Where pg_trgm is ("" when the database lacks it), or a failed result.
Result trigramSchema(Connection& c) {
  return c.run("SELECT n.nspname::text FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace "
               "WHERE e.extname = 'pg_trgm'",
               Params(), Doing::Write, Sent::Once);
}

// The schema pg_trgm is in, making it in the current one when the database
// lacks it. "" with the error set when it cannot be had; `broken` when the
// connection failed besides.
std::string haveTrigrams(Connection& c, bool& broken) {
  broken = false;
  Result where = trigramSchema(c);
  if (where.ok() && where.rows() == 1) return where.text(0, 0);
  // Within a savepoint: a refusal must not end the caller's transaction.
  bool made = where.ok() && c.command("SAVEPOINT desk_trigrams", Doing::Write);
  if (made) {
    made = c.command("CREATE EXTENSION IF NOT EXISTS pg_trgm", Doing::Write);
    const int code = errorCode();
    const std::string why = errorText();
    const bool ended = c.command(made ? "RELEASE SAVEPOINT desk_trigrams"
                                      : "ROLLBACK TO SAVEPOINT desk_trigrams; RELEASE SAVEPOINT desk_trigrams",
                                 Doing::Write);
    if (!made && ended) setError(code, why);
    made = made && ended;
    broken = !ended;
  } else {
    broken = true;
  }
  if (made) {
    where = trigramSchema(c);
    if (where.ok() && where.rows() == 1) return where.text(0, 0);
    broken = !where.ok();
    if (!broken) setError(14, "PG_TRGM WAS NOT MADE");
  }
  return "";
}

}  // namespace

std::string searchIndexName(const FileLayout& l) { return l.table + "_search"; }

std::string searchTextSql(const FileLayout& l) {
  std::string joined;
  auto add = [&](const std::string& column) { joined += (joined.empty() ? "" : " || E'\\\\x0a'::bytea || ") + column; };
  for (int f : l.searchFields) add(quoted(l.fields[static_cast<std::size_t>(f)].name));
  for (const std::string& m : memoColumns(l)) add(m);
  // upper() under the C collation turns a to z alone, byte by byte.
  return "upper(encode(" + joined + ", 'escape') COLLATE pg_catalog.\"C\")";
}

std::string searchTextTerm(const std::string& term) { return escaped(term); }

bool searchTextDecides(const std::string& term) {
  if (term.empty() || term.find('\n') != std::string::npos) return false;
  const auto first = static_cast<unsigned char>(term[0]);
  return !(first >= '0' && first <= '9') && first != '\\' && first != 0 && first < 0x80;
}

std::string searchPattern(const std::string& term) {
  const std::string text = escaped(term);
  int run = 0, longest = 0;
  for (char c : text) {
    run = wordByte(static_cast<unsigned char>(c)) ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  if (longest < 3) return "";
  std::string pattern = "%";
  for (char c : text) {
    if (c == '\\' || c == '%' || c == '_') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

std::string searchIndexQuestionSql(const FileLayout& l) {
  return "SELECT coalesce((SELECT (i.indrelid = to_regclass($1::text) AND am.amname = 'gin' AND i.indisvalid "
         "AND i.indisready AND i.indpred IS NULL AND i.indnatts = 1 AND i.indexprs IS NOT NULL "
         "AND oc.opcname = 'gin_trgm_ops')::text || ':' || coalesce(obj_description(ic.oid, 'pg_class'), '') "
         "FROM pg_class ic JOIN pg_index i ON i.indexrelid = ic.oid JOIN pg_am am ON am.oid = ic.relam "
         "JOIN pg_opclass oc ON oc.oid = i.indclass[0] "
         "WHERE ic.relname = " + literal(searchIndexName(l)) +
         " AND ic.relnamespace = (SELECT relnamespace FROM pg_class WHERE oid = to_regclass($1::text))), '')";
}

int searchIndexState(const Result& r, const FileLayout& l) {
  if (!r.ok()) return -1;
  if (l.searchFields.empty()) return 0;
  const std::string have = r.text(0, 0);
  if (have.empty()) return 1;
  return have == std::string("true:") + kIndexMark ? 0 : 46;
}

SearchIndexAdded addSearchIndex(Connection& c, const FileLayout& l, bool inTransaction, bool replace,
                                const std::function<void(int)>& progress) {
  if (l.searchFields.empty()) return SearchIndexAdded::Added;
  if (!inTransaction && !c.command("BEGIN", Doing::Write)) return SearchIndexAdded::Failed;
  auto fail = [&] {
    if (!inTransaction) c.rollbackKeepingError();
    return SearchIndexAdded::Failed;
  };
  if (!c.command(kMakeLock, Doing::Write)) return fail();
  const std::string table = quoted(l.table);
  if (!replace) {
    // Another station may have made it while this one waited for the lock.
    Params p;
    p.bytes(table);
    const int state = searchIndexState(c.run(searchIndexQuestionSql(l), p, Doing::Write, Sent::Once), l);
    if (state < 0) return fail();
    if (state == 0) {
      if (!inTransaction && !c.command("COMMIT", Doing::Write)) return fail();
      clearError();
      return SearchIndexAdded::Added;
    }
  }
  bool broken = false;
  const std::string schema = haveTrigrams(c, broken);
  if (schema.empty()) {
    if (broken) return fail();
    const int code = errorCode();
    const std::string why = errorText();
    if (!inTransaction && !c.command("COMMIT", Doing::Write)) return fail();
    setError(code, why);
    return SearchIndexAdded::NoTrigrams;
  }
  Result rows = c.run("SELECT count(*)::int8 FROM (SELECT 1 FROM " + table + " LIMIT " +
                          std::to_string(kIndexProgressRows + 1) + ") s",
                      Params(), Doing::Write, Sent::Once);
  if (!rows.ok()) return fail();
  const bool large = std::atoll(rows.text(0, 0).c_str()) > kIndexProgressRows;  // answered as text
  if (large && progress) progress(0);
  const std::string name = quoted(searchIndexName(l));
  std::optional<LongerAnswerWait> longer;
  if (large) longer.emplace();
  const bool made =
      c.command(kBuildMemory, Doing::Write) && dropSearchIndex(c, l) &&
      c.command("CREATE INDEX " + name + " ON " + table + " USING gin ((" + searchTextSql(l) + ") " + quoted(schema) +
                    ".gin_trgm_ops)",
                Doing::Write) &&
      c.command("COMMENT ON INDEX " + name + " IS " + literal(kIndexMark), Doing::Write) &&
      // The planner learns from the index's text how many records a word
      // holds: the index for rare words, the key's order for common ones.
      c.command("ANALYZE " + table, Doing::Write) &&
      (inTransaction || c.command("COMMIT", Doing::Write));
  longer.reset();
  if (large && progress) progress(-1);
  if (!made) return fail();
  clearError();
  return SearchIndexAdded::Added;
}

bool dropSearchIndex(Connection& c, const FileLayout& l) {
  if (l.searchFields.empty()) return true;
  // Only an index on our table: DROP INDEX would take one of that name
  // on another table as well.
  Result there = c.run("SELECT 1 FROM pg_index WHERE indrelid = to_regclass($1::text) AND indexrelid = to_regclass($2::text)",
                       [&] {
                         Params p;
                         p.bytes(quoted(l.table)).bytes(quoted(searchIndexName(l)));
                         return p;
                       }(),
                       Doing::Write, Sent::Once);
  if (!there.ok()) return false;
  return there.rows() == 0 || c.command("DROP INDEX " + quoted(searchIndexName(l)), Doing::Write);
}

std::string withoutIndexNote(const FileLayout& l, SearchIndexAdded added, const std::string& why) {
  return l.label + " is searched without an index: " +
         (added == SearchIndexAdded::NoTrigrams ? "the database lacks pg_trgm" : "it could not be made") + " (" + why + ")";
}

}  // namespace dw::engine::pg
