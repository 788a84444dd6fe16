#include "platform/engine/pg/pg_search.h"

#include "platform/engine/pg/pg_schema.h"
#include "platform/engine/pg/pg_search_index.h"
#include "platform/engine/search_words.h"

namespace dw::engine {
namespace {

// A column's bytes with a to z made capitals and every other byte as it is:
// through the escape form (ASCII whatever the bytes, a zero byte too) and
// upper() under the C collation, whatever the server's encoding and locale.
std::string foldedColumn(const std::string& column) {
  return "decode(upper(encode(" + column + ", 'escape') COLLATE pg_catalog.\"C\"), 'escape')";
}

}  // namespace

PgSearch pgSearch(const FileLayout& l, const std::string& words, int first, PgSearchWay way) {
  const bool indexed = way == PgSearchWay::Index;
  PgSearch out;
  if (words.empty()) return out;
  const SearchWords parsed(words);
  std::vector<std::string> columns;
  for (int f : l.searchFields) columns.push_back(foldedColumn(pg::quoted(l.fields[static_cast<std::size_t>(f)].name)));
  for (const std::string& m : pg::memoColumns(l)) columns.push_back(foldedColumn(m));
  const std::string text = pg::searchTextSql(l);
  int n = first;
  out.shape = "S";
  for (const std::string& term : parsed.terms()) {
    // The index is asked in the form its operator class knows; the pattern
    // is ASCII, so it goes as text in any server encoding.
    const std::string pattern = indexed ? pg::searchPattern(term) : std::string();
    const bool decides = pg::searchTextDecides(term);
    std::string part;
    if (!pattern.empty()) {
      part = text + " LIKE $" + std::to_string(n++) + "::text";
      out.values.push_back(pattern);
      out.shape += 'i';
    } else if (decides) {
      part = "strpos(" + text + ", $" + std::to_string(n++) + "::text) > 0";
      out.values.push_back(pg::searchTextTerm(term));
      out.shape += 't';
    }
    if (!decides) {
      const std::string wanted = "$" + std::to_string(n++) + "::bytea";
      std::string any;
      for (const std::string& c : columns) any += (any.empty() ? "" : " OR ") + ("position(" + wanted + " IN " + c + ") > 0");
      part += (part.empty() ? "(" : " AND (") + any + ")";
      out.values.push_back(term);
      out.shape += 'v';
    }
    out.condition += (out.condition.empty() ? "(" : " AND (") + part + ")";
  }
  // Words that hold no term (only quotes) match every record, as everywhere.
  if (out.condition.empty()) out.condition = "TRUE";
  return out;
}

}  // namespace dw::engine
