#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/layout.h"

struct sqlite3;

// The search index of a data file on SQLite: an FTS5 table with the trigram
// tokenizer in the data file itself, over a view that gives each record's
// searched fields as one text (blanks at the ends cut, letters a to z made
// capitals, fields apart on lines of their own), and a table of the records
// written since they went into it. Triggers on the record table note each
// record added, changed or deleted there, with the text the trigram table
// still has for it; every hundred or so such records go into the trigram table
// at once (foldNoticedRecords), because the trigram table's cost is mostly
// per transaction, not per record. A search asks the trigram table and
// looks at the noticed records too, so the index is right after every
// write, ours or one made with the sqlite3 tool, in the writer's
// transaction.
//
// The trigram table reads a text only up to a zero byte: the records whose
// text holds one stay noticed for good (kept), and every search looks at
// them.
//
// A file made before the index existed, or with the index of an earlier
// version, gets it when it is first opened; rebuilding keys makes it afresh.
namespace dw::engine {

struct SearchObject {
  std::string name;
  const char* type;  // as sqlite_schema names it
  std::string sql;
};

// The index's objects in the order they are made (none for a file without
// searched fields), as this version makes them or as an earlier one did.
inline constexpr int kSearchIndexGeneration = 2;
std::vector<SearchObject> searchIndexObjects(const FileLayout& layout, int generation = kSearchIndexGeneration);

// 0: the index is there as we make it (or the file has none); 1: none of it
// is there, or all of it as an earlier version made it; 46: part of it is
// missing or not ours. -1: an SQLite call failed, its result code in `rc`.
int checkSearchIndex(sqlite3* db, const FileLayout& layout, int& rc);

// Drops whatever is there of the index, makes it and fills it from the
// records, inside the caller's write transaction, a stretch of record
// positions at a time; `progress` hears how far (0 to 100) after each
// stretch when there is more than one. Returns the SQLite result.
inline constexpr std::int64_t kIndexStretch = 10000;
int rebuildSearchIndex(sqlite3* db, const FileLayout& layout, const std::function<void(int)>& progress = {});

// How many records written since are noticed and not yet in the trigram
// table (the kept ones aside), into `count`; the SQLite result.
int noticedRecords(sqlite3* db, const FileLayout& layout, std::int64_t& count);
// The statement that counts them ("" for a file without searched fields).
std::string noticedCountSql(const FileLayout& layout);
// Puts the noticed records into the trigram table, inside the caller's
// write transaction. Returns the SQLite result.
int foldNoticedRecords(sqlite3* db, const FileLayout& layout);
// Noticed records are folded in once there are this many.
inline constexpr std::int64_t kFoldNoticed = 128;

// Makes deskwatch_match(words, text, ...) known to a connection: 1 when every
// word occurs in one of the texts (search_words.h).
int registerSearchFunction(sqlite3* db);

// How a statement looks for words: conditions to add to its WHERE (with one
// parameter each), the values to bind to them in order, and a short shape
// for caching the statement. With `viaIndex` the records come from the index
// (few matches, or a count driven by it); without, every record the statement
// passes gets the look at its fields, which is cheaper where matches are
// dense than having the index hand over all of them first.
struct SearchSql {
  std::vector<std::string> conditions;
  std::vector<std::string> values;
  std::string shape;
};
SearchSql searchSql(const FileLayout& layout, const std::string& words, bool viaIndex = true);
// The index's MATCH text for the words; empty when no word can be looked up.
std::string searchMatch(const std::string& words);
// The search index's table.
std::string searchTableOf(const FileLayout& layout);
// The positions of the records that may hold the words, each once: those
// the trigram table has for a MATCH text (one parameter) and the noticed
// ones; in a FROM clause, its column `pos`.
std::string searchCandidates(const FileLayout& layout);

}  // namespace dw::engine
