#pragma once
#include <string>
#include <vector>

// What the engine knows of a data file: its name, the fields of its record
// image (one column each), its keys (one index each) and its memo. The
// records layer builds one of these per file from the record's field list.
namespace dw::engine {

enum class FieldKind { Real, String };

struct FieldDesc {
  std::string name;  // column name
  FieldKind kind;
  int offset;  // in the record image
  int width;   // 8 for a REAL, n for a STRING(n)
};

struct KeyDesc {
  std::string name;         // index name, unique within the file
  std::vector<int> fields;  // key components, most significant first
};

// An extra index of ours: the order of a key within equal values of some
// fields. A list that shows only records whose fields equal given values
// (the open assignments: FIXED = "NO") then reads only the matching records
// instead of stepping over all the others.
struct FilteredIndexDesc {
  std::string name;
  std::vector<int> filterFields;
  int key;
};

struct FileLayout {
  std::string label;     // "TRACK": messages and the file's identity mark
  std::string fileName;  // "TRACK.DAT", relative to the current directory
  std::string table;     // the table holding the records
  int recordSize = 0;
  int memoSize = 0;  // 0: the file has no memo
  std::vector<FieldDesc> fields;
  std::vector<KeyDesc> keys;
  std::vector<FilteredIndexDesc> filteredIndexes;
  // The text fields a search of words looks through, with the memo when the
  // file has one; empty: the file cannot be searched and has no search index.
  std::vector<int> searchFields;
};

}  // namespace dw::engine
