#pragma once
#include <string>
#include <vector>

#include "platform/engine/layout.h"

// A search of words on the database server: each word (search_words.h) must
// stand in one of the searched columns. A word is looked for in the search
// index's text of the record (pg_search_index.h), through the index where
// the table has it and the word holds something it can look up; where that
// text cannot decide (searchTextDecides), the columns themselves are looked
// at too, byte for byte, with only a to z made capitals, never by the
// server's locale or through its encoding.
namespace dw::engine {

struct PgSearch {
  std::string condition;            // empty: no words
  std::vector<std::string> values;  // parameters, in order
  std::string shape;                // for caching the statement text
};

// How the words are looked for: through the table's search index, or by a
// look at each record the statement passes (a form the index cannot take,
// so that a walk along a key stays one).
enum class PgSearchWay { Index, Look };

// The condition with its parameters numbered from `first`.
PgSearch pgSearch(const FileLayout& layout, const std::string& words, int first, PgSearchWay way);

}  // namespace dw::engine
