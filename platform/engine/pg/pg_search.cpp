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

// The searched columns' bytes one after another, a line feed between, as
// the index's text has them (pg_search_index.h).
std::string textOf(const std::vector<std::string>& columns) {
  std::string joined;
  for (const std::string& c : columns) joined += (joined.empty() ? "" : " || E'\\x0a'::bytea || ") + c;
  return "upper(encode(" + joined + ", 'escape') COLLATE pg_catalog.\"C\")";
}

// The index's text in two parts, the fields and the explanation: a look at
// each record (the Look way) tries the short fields first and makes the
// explanation's text only for a record they do not decide. A word without
// a line feed never runs from one into the other, so this finds the same.
std::vector<std::string> lookTexts(const FileLayout& l) {
  std::vector<std::string> fields, memos, out;
  for (int f : l.searchFields) fields.push_back(pg::quoted(l.fields[static_cast<std::size_t>(f)].name));
  for (const std::string& m : pg::memoColumns(l)) memos.push_back(m);
  if (!fields.empty()) out.push_back(textOf(fields));
  if (!memos.empty()) out.push_back(textOf(memos));
  return out;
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
      const std::string wanted = "$" + std::to_string(n++) + "::text";
      for (const std::string& t : lookTexts(l)) part += (part.empty() ? "" : " OR ") + ("strpos(" + t + ", " + wanted + ") > 0");
      part = "(" + part + ")";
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
