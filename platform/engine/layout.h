#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

struct FileLayout;

// The actions a history entry records.
inline constexpr std::string_view kHistoryAdded = "ADDED";
inline constexpr std::string_view kHistoryChanged = "CHANGED";
inline constexpr std::string_view kHistoryDeleted = "DELETED";

// One change of a record with a history companion, as the engine hands it to
// the records layer to make the entry. An empty span is a blank record or
// memo: the before of an add, the after of a delete.
struct HistoryChange {
  std::string_view action;  // "ADDED", "CHANGED", "DELETED"
  std::span<const std::uint8_t> before, beforeMemo, after, afterMemo;
  std::string_view role;  // the database role; blank on files
};

// A file whose every add, put and remove leaves an entry in a history
// companion (in the same file or schema, in the same transaction).
struct HistoryDesc {
  const FileLayout* layout;  // the companion's layout
  // The entry's record image (image.size() = the companion's record size)
  // and memo for a change; false when the change changed nothing (no entry).
  bool (*entry)(const HistoryChange& change, std::vector<std::uint8_t>& image, std::vector<std::uint8_t>& memo);
};

struct FileLayout {
  std::string label;     // "TRACK": messages and the file's identity mark
  std::string fileName;  // "TRACK.DAT", relative to the current directory
  std::string table;     // the table holding the records
  int recordSize = 0;
  int memoSize = 0;  // 0: the file has no memo
  // The memo is two texts of memoSize / 2 each, both blank-filled (the
  // history's explanation before and after): an engine may keep them apart
  // so that the first one's blanks are not stored.
  bool memoHalves = false;
  std::vector<FieldDesc> fields;
  std::vector<KeyDesc> keys;
  std::vector<FilteredIndexDesc> filteredIndexes;
  // The text fields a search of words looks through, with the memo when the
  // file has one; empty: the file cannot be searched and has no search index.
  std::vector<int> searchFields;
  // Writes to this file leave history entries there (null: none).
  const HistoryDesc* history = nullptr;
  // A companion kept inside another file's data file (fileName is that
  // file's): the label its identity mark names. Empty: the file's own.
  std::string ownerLabel;
  // Programs only read it: the engine writes it (a companion), and only the
  // bulk load of a site move adds to it (RecordFile::allowWrites).
  bool readOnly = false;
};

// The label a data file's identity mark carries.
inline const std::string& identityLabel(const FileLayout& l) { return l.ownerLabel.empty() ? l.label : l.ownerLabel; }

}  // namespace dw::engine
