#pragma once
#include <string>

// Whether a file holds a database: the data files of any desk are SQLite
// databases, which keep journals beside them. A report or export written
// over one of them (another desk's TRACK.DAT, its journal) would destroy it,
// whatever the file is called.
namespace dw {

// True when the existing file at `path` begins as an SQLite database, its
// write-ahead journal, its shared-memory index or its rollback journal do.
// False for anything else, and for a file that cannot be read.
bool holdsDatabase(const std::string& path);

// The same for the file open as `fd`, which must be open for reading.
bool holdsDatabase(int fd);

// True when the last part of `name` ends in ".DAT" (in any letter case), or
// in ".DAT" and the suffix of one of a data file's companions: the names the
// data files of a desk are given.
bool hasDataFileName(const std::string& name);

}  // namespace dw
