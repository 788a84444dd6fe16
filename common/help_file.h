#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The help file (DESK.HLP in the current directory, else the installed copy):
// plain text in topics.
//
//   ; a line starting with a semicolon is a comment
//   [MN_MENU] Main menu          <- a topic starts: its name, then its title
//   The text of the topic, lines of at most kHelpTextWidth characters,
//   shown as written (code page 437).
//
// A text line never starts with "[". A topic runs to the next topic line or the end of the file; blank lines at
// its end are dropped. Names are matched without regard to letter case.
namespace dw {

constexpr int kHelpTextWidth = 58;

struct HelpTopic {
  std::string name;
  std::string title;
  std::vector<std::string> lines;
};

// Every topic of a help file's text, in file order.
std::vector<HelpTopic> parseHelpText(std::string_view text);
std::optional<HelpTopic> findHelpTopic(std::string_view text, std::string_view name);

// The help file the program reads (named once at start-up).
void setHelpFile(std::string path);
const std::string& helpFile();

// Where a help file named without a directory is looked for when the current
// directory has none, for a program in `programDir`: the installed copy in
// share/deskwatch/ beside the program's bin/, then the program's own
// directory (the build tree keeps one beside the programs).
std::vector<std::string> helpFileFallbacks(std::string_view fileName, std::string_view programDir);

enum class HelpLookup { Found, NoFile, NoTopic };
// Reads the help file afresh (the named one, or its first fallback that can
// be read) and looks the topic up in it.
HelpLookup loadHelpTopic(std::string_view name, HelpTopic& out);

}  // namespace dw
