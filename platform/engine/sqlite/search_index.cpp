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

std::vector<SearchObject> searchIndexObjects(const FileLayout& l) {
  std::vector<SearchObject> out;
  if (l.searchFields.empty()) return out;
  const std::string t = searchTable(l), v = textView(l);
  const std::string insertNew = "INSERT INTO " + t + " (rowid, body) VALUES (new.pos, " + bodyExpression(l, "new.") + "); ";
  const std::string deleteOld =
      "INSERT INTO " + t + " (" + t + ", rowid, body) VALUES ('delete', old.pos, " + bodyExpression(l, "old.") + "); ";
  std::string changed = "old.pos IS NOT new.pos";
  for (const std::string& c : searchedColumns(l)) changed += " OR old." + c + " IS NOT new." + c;

  out.push_back({v, "view", "CREATE VIEW " + v + " AS SELECT pos, " + bodyExpression(l, "") + " AS body FROM " + l.table});
  out.push_back({t, "table",
                 "CREATE VIRTUAL TABLE " + t + " USING fts5(body, content='" + v +
                     "', content_rowid='pos', tokenize='trigram case_sensitive 1', detail=none)"});
  out.push_back({t + "_added", "trigger", "CREATE TRIGGER " + t + "_added AFTER INSERT ON " + l.table + " BEGIN " + insertNew + "END"});
  out.push_back({t + "_removed", "trigger", "CREATE TRIGGER " + t + "_removed AFTER DELETE ON " + l.table + " BEGIN " + deleteOld + "END"});
  out.push_back({t + "_changed", "trigger",
                 "CREATE TRIGGER " + t + "_changed AFTER UPDATE ON " + l.table + " WHEN " + changed + " BEGIN " + deleteOld +
                     insertNew + "END"});
  return out;
}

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
  int present = 0, right = 0;
  for (const SearchObject& o : wanted) {
    auto it = objects.find(o.name);
    if (it == objects.end()) continue;
    ++present;
    if (it->second.first == o.type && it->second.second == o.sql) ++right;
  }
  if (present == 0) return 1;
  return right == static_cast<int>(wanted.size()) ? 0 : 46;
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
  const std::string fill = "INSERT INTO " + searchTable(l) + " (rowid, body) SELECT pos, body FROM " + textView(l) +
                           " WHERE pos > ? AND pos <= ?";
  rc = sqlite3_prepare_v2(db, fill.c_str(), -1, &st, nullptr);
  for (std::int64_t from = 0; rc == SQLITE_OK && from < last; from += kIndexStretch) {
    sqlite3_bind_int64(st, 1, from);
    sqlite3_bind_int64(st, 2, from + kIndexStretch);
    rc = sqlite3_step(st);
    rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    sqlite3_reset(st);
    if (rc == SQLITE_OK && progress && last > kIndexStretch)
      progress(static_cast<int>(std::min(last, from + kIndexStretch) * 100 / last));
  }
  sqlite3_finalize(st);
  return rc;
}

int registerSearchFunction(sqlite3* db) {
  return sqlite3_create_function_v2(db, "deskwatch_match", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                    nullptr, &matchFunction, nullptr, nullptr, nullptr);
}

std::string searchTableOf(const FileLayout& l) { return searchTable(l); }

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
    out.conditions.push_back("pos IN (SELECT rowid FROM " + searchTable(l) + " WHERE " + searchTable(l) + " MATCH ?)");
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
