#include "platform/engine/pg/pg_search.h"

#include "platform/engine/pg/pg_schema.h"
#include "platform/engine/search_words.h"

namespace dw::engine {
namespace {

std::string foldedColumn(const std::string& column) {
  return "translate(convert_from(" + column +
         ", 'LATIN1'), 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')";
}

}  // namespace

PgSearch pgSearch(const FileLayout& l, const std::string& words, int first) {
  PgSearch out;
  if (words.empty()) return out;
  const SearchWords parsed(words);
  std::vector<std::string> columns;
  for (int f : l.searchFields) columns.push_back(foldedColumn(pg::quoted(l.fields[static_cast<std::size_t>(f)].name)));
  if (l.memoSize > 0) columns.push_back(foldedColumn("memo"));
  int n = first;
  out.shape = "S" + std::to_string(parsed.terms().size());
  for (const std::string& term : parsed.terms()) {
    const std::string wanted = "convert_from($" + std::to_string(n++) + "::bytea, 'LATIN1')";
    std::string any;
    for (const std::string& c : columns) any += (any.empty() ? "" : " OR ") + ("strpos(" + c + ", " + wanted + ") > 0");
    out.condition += (out.condition.empty() ? "(" : " AND (") + any + ")";
    out.values.push_back(term);
  }
  // Words that hold no term (only quotes) match every record, as everywhere.
  if (out.condition.empty()) out.condition = "TRUE";
  return out;
}

}  // namespace dw::engine
