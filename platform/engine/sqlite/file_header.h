#pragma once
#include <string>

// A look at a data file's first bytes before SQLite is let near it, so that a
// file that is not one of ours is never opened for writing, recovered or
// converted: it stays byte for byte as it was.
namespace dw::engine {

// 0 when the file is an SQLite database in WAL mode (every file we create
// is); 2 when it does not exist; 36 when it is not an SQLite database; 27
// when it is an SQLite database in another journal mode (not one of ours);
// other codes for the host's refusals (5 access denied, 4 too many files).
int checkFileHeader(const std::string& path);

}  // namespace dw::engine
