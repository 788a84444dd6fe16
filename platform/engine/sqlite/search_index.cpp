#include "platform/engine/sqlite/search_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string_view>

#include "platform/engine/search_words.h"

namespace dw::engine {
namespace {

std::string searchTable(const FileLayout& l) { return l.table + "_search"; }
std::string textView(const FileLayout& l) { return l.table + "_search_text"; }
std::string pendingTable(const FileLayout& l) { return l.table + "_search_pending"; }

std::vector<std::string> searchedColumns(const FileLayout& l) {
  std::vector<std::string> cols;
  for (int f : l.searchFields) cols.push_back(l.fields[static_cast<std::size_t>(f)].name);
  if (l.memoSize > 0) cols.push_back("memo");
  return cols;
}

// The text the index holds for a record; `row` is "new.", "old." or "".
std::string bodyExpression(const FileLayout& l, const std::string& row) {
  std::string s;
  for (const std::string& c : searchedColumns(l)) {
    if (!s.empty()) s += " || char(10) || ";
    s += "rtrim(" + row + c + ")";
  }
  return "upper(" + s + ")";
}

std::string columnText(sqlite3_stmt* st, int col) {
  const unsigned char* p = sqlite3_column_text(st, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
           : std::string();
}

void matchFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // The words are the same for every row of a statement: parsed once.
  auto* words = static_cast<SearchWords*>(sqlite3_get_auxdata(ctx, 0));
  if (!words) {
    const auto* w = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    words = new SearchWords(std::string_view(w ? w : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_set_auxdata(ctx, 0, words, [](void* p) { delete static_cast<SearchWords*>(p); });
    words = static_cast<SearchWords*>(sqlite3_get_auxdata(ctx, 0));
    if (!words) {
      sqlite3_result_error_nomem(ctx);
      return;
    }
  }
  std::vector<std::string_view> texts;
  texts.reserve(static_cast<std::size_t>(argc - 1));
  for (int i = 1; i < argc; ++i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
    texts.emplace_back(t ? t : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[i])));
  }
  sqlite3_result_int(ctx, words->matches(texts) ? 1 : 0);
}

// An FTS5 string: in double quotes, a quote inside doubled.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

namespace {

// The index's objects as made by the given generation of the program: 1
// fed the trigram table from the triggers; 2 (today's) lets the triggers
// note which records changed, and folds them into the trigram table a few
// dozen at a time (see search_index.h).
std::vector<SearchObject> objectsOf(const FileLayout& l, int generation) {
  std::vector<SearchObject> out;
  if (l.searchFields.empty()) return out;
  const std::string t = searchTable(l), v = textView(l), p = pendingTable(l);
  std::string changed = "old.pos IS NOT new.pos";
  for (const std::string& c : searchedColumns(l)) changed += " OR old." + c + " IS NOT new." + c;
  std::string addNew, removeOld;
  if (generation == 1) {
    addNew = "INSERT INTO " + t + " (rowid, body) VALUES (new.pos, " + bodyExpression(l, "new.") + "); ";
    removeOld = "INSERT INTO " + t + " (" + t + ", rowid, body) VALUES ('delete', old.pos, " + bodyExpression(l, "old.") +
                "); ";
  } else {
    // A record noted once keeps the text the index has for it (none for
    // one added since): that is what folding it in takes out again.
    addNew = "INSERT INTO " + p + " (pos) VALUES (new.pos) ON CONFLICT (pos) DO UPDATE SET kept = 0; ";
    removeOld = "INSERT INTO " + p + " (pos, indexed) VALUES (old.pos, " + bodyExpression(l, "old.") +
                ") ON CONFLICT (pos) DO UPDATE SET kept = 0; ";
  }
  out.push_back({v, "view", "CREATE VIEW " + v + " AS SELECT pos, " + bodyExpression(l, "") + " AS body FROM " + l.table});
  out.push_back({t, "table",
                 "CREATE VIRTUAL TABLE " + t + " USING fts5(body, content='" + v +
                     "', content_rowid='pos', tokenize='trigram case_sensitive 1', detail=none)"});
  if (generation >= 2)
    out.push_back({p, "table",
                   "CREATE TABLE " + p + " (pos INTEGER PRIMARY KEY, indexed TEXT, kept INTEGER NOT NULL DEFAULT 0)"});
  out.push_back({t + "_added", "trigger", "CREATE TRIGGER " + t + "_added AFTER INSERT ON " + l.table + " BEGIN " + addNew + "END"});
  out.push_back({t + "_removed", "trigger", "CREATE TRIGGER " + t + "_removed AFTER DELETE ON " + l.table + " BEGIN " + removeOld + "END"});
  out.push_back({t + "_changed", "trigger",
                 "CREATE TRIGGER " + t + "_changed AFTER UPDATE ON " + l.table + " WHEN " + changed + " BEGIN " + removeOld +
                     addNew + "END"});
  return out;
}

// How many of `objects` are in `present` (name to type and text), and how
// many of those exactly as made.
std::pair<int, int> presentAndRight(const std::vector<SearchObject>& objects,
                                    const std::map<std::string, std::pair<std::string, std::string>>& present) {
  int there = 0, right = 0;
  for (const SearchObject& o : objects) {
    auto it = present.find(o.name);
    if (it == present.end()) continue;
    ++there;
    if (it->second.first == o.type && it->second.second == o.sql) ++right;
  }
  return {there, right};
}

}  // namespace

std::vector<SearchObject> searchIndexObjects(const FileLayout& l, int generation) { return objectsOf(l, generation); }

int checkSearchIndex(sqlite3* db, const FileLayout& l, int& rc) {
  rc = SQLITE_OK;
  const std::vector<SearchObject> wanted = searchIndexObjects(l);
  if (wanted.empty()) return 0;
  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, "SELECT name, type, sql FROM sqlite_schema", -1, &st, nullptr);
  if (rc != SQLITE_OK) return -1;
  std::map<std::string, std::pair<std::string, std::string>> objects;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) objects[columnText(st, 0)] = {columnText(st, 1), columnText(st, 2)};
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return -1;
  rc = SQLITE_OK;
  const auto [present, right] = presentAndRight(wanted, objects);
  if (present == 0) return 1;
  if (right == static_cast<int>(wanted.size())) return 0;
  // An index as an earlier version of the program made it is ours: it is
  // made afresh, as for a file without one.
  for (int g = 1; g < kSearchIndexGeneration; ++g) {
    const std::vector<SearchObject> earlier = objectsOf(l, g);
    const auto [there, same] = presentAndRight(earlier, objects);
    if (same == static_cast<int>(earlier.size()) && present == there) return 1;
  }
  return 46;
}

int rebuildSearchIndex(sqlite3* db, const FileLayout& l, const std::function<void(int)>& progress) {
  const std::vector<SearchObject> objects = searchIndexObjects(l);
  if (objects.empty()) return SQLITE_OK;
  std::string sql;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const std::string type = it->type;
    sql += "DROP " + std::string(type == "table" ? "TABLE" : type == "view" ? "VIEW" : "TRIGGER") + " IF EXISTS " +
           it->name + "; ";
  }
  for (const SearchObject& o : objects) sql += o.sql + "; ";
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return rc;

  sqlite3_stmt* st = nullptr;
  rc = sqlite3_prepare_v2(db, ("SELECT coalesce(max(pos), 0) FROM " + l.table).c_str(), -1, &st, nullptr);
  std::int64_t last = 0;
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    last = sqlite3_column_int64(st, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_OK) return rc;
  // Each stretch of records into the trigram table; those it cannot see
  // whole (a zero byte ends its reading of a text) are noted as kept.
  const std::string fill = "INSERT INTO " + searchTable(l) + " (rowid, body) SELECT pos, body FROM " + textView(l) +
                           " WHERE pos > ?1 AND pos <= ?2; INSERT INTO " + pendingTable(l) +
                           " (pos, indexed, kept) SELECT pos, body, 1 FROM " + textView(l) +
                           " WHERE pos > ?1 AND pos <= ?2 AND instr(body, char(0)) > 0";
  std::vector<sqlite3_stmt*> steps;
  const char* rest = fill.c_str();
  while (rc == SQLITE_OK && *rest) {
    st = nullptr;
    rc = sqlite3_prepare_v2(db, rest, -1, &st, &rest);
    if (st) steps.push_back(st);
  }
  for (std::int64_t from = 0; rc == SQLITE_OK && from < last; from += kIndexStretch) {
    for (sqlite3_stmt* step : steps) {
      sqlite3_bind_int64(step, 1, from);
      sqlite3_bind_int64(step, 2, from + kIndexStretch);
      rc = sqlite3_step(step);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      sqlite3_reset(step);
      if (rc != SQLITE_OK) break;
    }
    if (rc == SQLITE_OK && progress && last > kIndexStretch)
      progress(static_cast<int>(std::min(last, from + kIndexStretch) * 100 / last));
  }
  for (sqlite3_stmt* step : steps) sqlite3_finalize(step);
  return rc;
}

std::string noticedCountSql(const FileLayout& l) {
  return l.searchFields.empty() ? std::string() : "SELECT count(*) FROM " + pendingTable(l) + " WHERE kept = 0";
}

int noticedRecords(sqlite3* db, const FileLayout& l, std::int64_t& count) {
  count = 0;
  if (l.searchFields.empty()) return SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, noticedCountSql(l).c_str(), -1, &st, nullptr);
  if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    count = sqlite3_column_int64(st, 0);
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

int foldNoticedRecords(sqlite3* db, const FileLayout& l) {
  if (l.searchFields.empty()) return SQLITE_OK;
  const std::string t = searchTable(l), v = textView(l), p = pendingTable(l);
  const std::string noticed = "SELECT v.pos FROM " + p + " AS n JOIN " + v + " AS v ON v.pos = n.pos WHERE n.kept = 0";
  const std::string sql =
      // With no records left (all removed), the trigram table is emptied
      // at once instead of record by record;
      "INSERT INTO " + t + " (" + t + ") SELECT 'delete-all' WHERE NOT EXISTS (SELECT 1 FROM " + l.table + "); "
      "DELETE FROM " + p + " WHERE NOT EXISTS (SELECT 1 FROM " + l.table + "); "
      // else what the trigram table has for them goes, what the records hold
      // now comes in;
      "INSERT INTO " + t + " (" + t + ", rowid, body) SELECT 'delete', pos, indexed FROM " + p +
      " WHERE kept = 0 AND indexed IS NOT NULL; "
      "INSERT INTO " + t + " (rowid, body) SELECT v.pos, v.body FROM " + p + " AS n JOIN " + v +
      " AS v ON v.pos = n.pos WHERE n.kept = 0; "
      // records it cannot see whole stay noted, with the text it now has;
      "UPDATE " + p + " SET kept = 1, indexed = (SELECT body FROM " + v + " AS v WHERE v.pos = " + p +
      ".pos) WHERE kept = 0 AND pos IN (" + noticed + " AND instr(v.body, char(0)) > 0); "
      // the others are in it now.
      "DELETE FROM " + p + " WHERE kept = 0";
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

int registerSearchFunction(sqlite3* db) {
  return sqlite3_create_function_v2(db, "deskwatch_match", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                    nullptr, &matchFunction, nullptr, nullptr, nullptr);
}

std::string searchTableOf(const FileLayout& l) { return searchTable(l); }

std::string searchCandidates(const FileLayout& l) {
  const std::string t = searchTable(l), p = pendingTable(l);
  return "(SELECT rowid AS pos FROM " + t + " WHERE " + t + " MATCH ? AND rowid NOT IN (SELECT pos FROM " + p +
         ") UNION ALL SELECT pos FROM " + p + ")";
}

// The index keeps which records hold each trigram, not where (a third of
// the size, and cheaper saves): it hands over the records holding every
// trigram of the words, and the look at the fields decides.
std::string searchMatch(const std::string& words) {
  std::set<std::string> trigrams;
  for (const std::string& p : SearchWords(words).indexPieces())
    for (std::size_t i = 0; i + 3 <= p.size(); ++i) trigrams.insert(p.substr(i, 3));
  std::string match;
  for (const std::string& t : trigrams) match += (match.empty() ? "" : " AND ") + quoted(t);
  return match;
}

SearchSql searchSql(const FileLayout& l, const std::string& words, bool viaIndex) {
  SearchSql out;
  if (words.empty()) return out;
  const std::string match = searchMatch(words);
  out.shape = "S";
  if (!match.empty() && viaIndex) {
    out.conditions.push_back("pos IN (SELECT rowid FROM " + searchTable(l) + " WHERE " + searchTable(l) +
                             " MATCH ? UNION ALL SELECT pos FROM " + pendingTable(l) + ")");
    out.values.push_back(match);
    out.shape += 'i';
  }
  {
    // Each record the index hands over (or every record) gets the look that
    // decides: the index knows trigrams, not words, and cannot look up short
    // words or every byte as it is.
    std::string call = "deskwatch_match(?";
    for (const std::string& c : searchedColumns(l)) call += ", " + c;
    out.conditions.push_back(call + ")");
    out.values.push_back(words);
    out.shape += 'v';
  }
  return out;
}

}  // namespace dw::engine
