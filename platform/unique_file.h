#pragma once
#include <functional>
#include <string>

// Files a program makes for itself in a folder others may share: the
// screen report's "$T......TMP" and the printer spools "$P......PRN".
namespace dw {

// Creates a new, empty file `prefix` + a number from 100000 to 999999 +
// `suffix` in the current directory, exclusively: never an existing file,
// never through a link planted under that name; another number is drawn
// when the name is taken. Returns the name, or "" when no file can be made
// (the folder cannot be written, or the tries are used up) with the reason
// in `why`.
std::string createUniqueFile(const std::string& prefix, const std::string& suffix, std::string* why = nullptr);

// The same, kept open for writing: the descriptor (-1 when no file can be
// made, with the reason in `why` and errno) and the name in `name`. `prefix` may hold
// a folder ("out/.daily.txt.").
int openUniqueFile(const std::string& prefix, const std::string& suffix, std::string& name, std::string* why = nullptr);

// How many numbers createUniqueFile draws before giving up.
inline constexpr int kUniqueFileTries = 1000;

// Replaces the random numbers (tests); an empty function puts them back.
void setUniqueNumberSource(std::function<int()> source);

}  // namespace dw
