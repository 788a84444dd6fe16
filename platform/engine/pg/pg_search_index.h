#pragma once
#include <functional>
#include <string>

#include "platform/engine/layout.h"
#include "platform/engine/pg/pg_connection.h"

// The search index of a data table on a database server: a GIN index with
// pg_trgm's trigram operator class on one text per record, the searched
// columns' bytes one after another (a line feed between fields). Being an
// index, the server keeps it in the writer's transaction, whoever writes.
//
// The text is made without the server's encoding or locale: encode(...,
// 'escape') gives ASCII whatever the bytes (a backslash doubled, a byte from
// 80 up as \ooo), and upper() under the C collation makes a to z capitals,
// as the viewer folds. Bytes a term holds stand in the text of a record
// holding it, so the index never misses one; the text may hold a term's
// text where the record does not hold the term (see searchTextDecides), and
// then the look at the fields decides (pg_search.h).
//
// pg_trgm comes with the server but is an extension of a database: made by
// its owner (it is trusted) or an administrator. Where it cannot be had, the
// table goes without the index and searches read every record.
namespace dw::engine::pg {

// The index's name: the table's, then "_search".
std::string searchIndexName(const FileLayout& layout);
// The text the index holds for a record, over the table's columns.
std::string searchTextSql(const FileLayout& layout);
// A term (letters already capitals) as it stands in that text.
std::string searchTextTerm(const std::string& term);
// Whether the term standing in that text means it stands in one of the
// fields. A term's text found at a place that is not the start of a byte's
// text begins inside a \ooo or a doubled backslash: the term would have to
// start with a digit or a backslash there, which a term starting with
// another byte below 80 does not; and a term without a line feed never runs
// from one field into the next.
bool searchTextDecides(const std::string& term);
// The index's LIKE pattern for a term (letters already capitals), or ""
// when the term holds no run of three letters or digits for the index to
// look up (a pattern without one makes the index read all of itself).
std::string searchPattern(const std::string& term);

// The state of the index, asked with checkSchema's other questions: the
// question (its parameter is the quoted table name) and the meaning of its
// answer: 0 in place (or a table without searched fields), 1 missing, 46
// an index under its name that is not the one we make; -1 the question
// failed.
std::string searchIndexQuestionSql(const FileLayout& layout);
int searchIndexState(const Result& answer, const FileLayout& layout);

// What adding the index came to.
enum class SearchIndexAdded { Added, NoTrigrams, Failed };

// Makes the index (dropping one of ours first, and a table without searched
// fields needs none), making pg_trgm first when the database lacks it. Not
// `replace`: only when the table still lacks it once this station's turn
// has come (another may have made it meanwhile). The
// table's writers wait meanwhile. `progress` hears 0 before and -1 after a
// table over kIndexProgressRows records. NoTrigrams when pg_trgm cannot be
// had: nothing else changed and the caller's transaction goes on (the error
// says why). `inTransaction`: the caller already holds an open transaction.
inline constexpr long kIndexProgressRows = 10000;
SearchIndexAdded addSearchIndex(Connection& c, const FileLayout& layout, bool inTransaction, bool replace,
                                const std::function<void(int)>& progress = {});

// Drops the index where it is there (a bulk load makes it after the rows).
bool dropSearchIndex(Connection& c, const FileLayout& layout);

// The note for a table searched without the index, after adding it came
// to `added` for the reason `why`.
std::string withoutIndexNote(const FileLayout& layout, SearchIndexAdded added, const std::string& why);

}  // namespace dw::engine::pg
