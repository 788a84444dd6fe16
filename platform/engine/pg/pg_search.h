#pragma once
#include <string>
#include <vector>

#include "platform/engine/layout.h"

// A search of words on the database server: each word (search_words.h) must
// stand in one of the searched columns. The columns hold code page 437 bytes;
// read as Latin-1 each byte is one character, so positions and lengths stay
// those of the bytes, and only a to z are made capitals (translate, never the
// server's locale-dependent upper()).
namespace dw::engine {

struct PgSearch {
  std::string condition;            // empty: no words
  std::vector<std::string> values;  // bytea parameters, in order
  std::string shape;                // for caching the statement text
};

// The condition with its parameters numbered from `first`.
PgSearch pgSearch(const FileLayout& layout, const std::string& words, int first);

}  // namespace dw::engine
