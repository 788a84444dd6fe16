#pragma once
#include <string>
#include <vector>

// Whether a name leads to a file that belongs to one of the data files. The
// answer is about the file the name reaches, never its spelling: "./X",
// "dir/../X", a symbolic link (also one whose target does not exist yet) and
// a hard link all count as the file they lead to.
namespace dw {

// True when writing to `name` would open, or create, one of the files of the
// data files at `dataPaths`: the data file itself or a companion the engine
// keeps beside it (its journals, its shared-memory file), whether or not the
// companion exists at this moment.
bool reachesDataFile(const std::string& name, const std::vector<std::string>& dataPaths);

// True when the open file `fd` is one of those files (identity only): the
// check after opening, so that a name swapped in between is still caught.
bool isDataFileDescriptor(int fd, const std::vector<std::string>& dataPaths);

// The name `name` leads to through its symbolic links, as the system follows
// them when opening it: `name` itself when it is no link; the last link's
// target, which need not exist. "" when the chain loops or cannot be read.
std::string followLinks(const std::string& name);

// The folder part of a path ("." when there is none).
std::string folderOf(const std::string& path);

}  // namespace dw
