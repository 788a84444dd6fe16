#pragma once
#include <string>
#include <string_view>

// Text files that several processes write to at once (ERROR.LOG).
namespace dw {

// Append `bytes` (one whole line, line end included) at the current end of the
// file at `path`, creating the file if it does not exist. Another process
// appending to the same file at the same moment never gets its line mixed
// into ours, and an existing file is never shortened. Returns 0, or the code
// of the failure (3 path not found, 5 access denied, 4 too many open files,
// ...) without touching the engine's last error. With `followLinks` false a
// symbolic link in place of the file is refused (5) and never written
// through: for a file of the program's own, in a folder others can write to.
int appendSharedLine(const std::string& path, std::string_view bytes, bool followLinks = true);

// The file-operation code for an errno value, as the error table knows them.
int codeForErrno(int err);

}  // namespace dw
