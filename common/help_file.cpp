/*
 * Parses help text into topics, each begun by a "[name]" heading line and followed by its text
 * lines, and finds one topic by name. loadHelpTopic reads the whole file set by setHelpFile,
 * trying the two fallback paths when that name cannot be opened, then hands the text to
 * findHelpTopic.
 */
#include "common/help_file.h"

#include <fstream>
#include <iterator>

#include "platform/process.h"

namespace dw {
namespace {

std::string g_helpFile;

// Only ASCII a to z are folded; every other byte must match exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

void dropTrailingBlankLines(HelpTopic& t) {
  while (!t.lines.empty() && trim(t.lines.back()).empty()) t.lines.pop_back();
}

}  // namespace

std::vector<HelpTopic> parseHelpText(std::string_view text) {
  std::vector<HelpTopic> topics;
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // A line starting with ';' is dropped wherever it appears, even inside a topic.
    if (!line.empty() && line.front() == ';') continue;
    std::size_t close = line.find(']');
    // A heading needs at least one character before ']', so "[]" is not one; "[ Printing ] Setup"
    // gives the name "Printing" and the trimmed rest "Setup".
    if (!line.empty() && line.front() == '[' && close != std::string_view::npos && close > 1) {
      if (!topics.empty()) dropTrailingBlankLines(topics.back());
      topics.push_back(HelpTopic{std::string(trim(line.substr(1, close - 1))),
                                 std::string(trim(line.substr(close + 1))), {}});
      continue;
    }
    // Lines before the first heading are dropped; blank lines stay until the next heading strips
    // the trailing ones.
    if (!topics.empty()) topics.back().lines.emplace_back(line);
  }
  if (!topics.empty()) dropTrailingBlankLines(topics.back());
  return topics;
}

std::optional<HelpTopic> findHelpTopic(std::string_view text, std::string_view name) {
  std::vector<HelpTopic> topics = parseHelpText(text);
  for (std::size_t i = 0; i < topics.size(); ++i)
    if (sameName(topics[i].name, name)) return std::optional<HelpTopic>(std::in_place, std::move(topics[i]));
  return std::nullopt;
}

void setHelpFile(std::string path) { g_helpFile = std::move(path); }
const std::string& helpFile() { return g_helpFile; }

std::vector<std::string> helpFileFallbacks(std::string_view fileName, std::string_view programDir) {
  // No fallbacks for a name containing a slash or an unknown program directory; otherwise the
  // shared data directory comes before the program's own.
  if (programDir.empty() || fileName.empty() || fileName.find('/') != std::string_view::npos) return {};
  const std::string dir(programDir);
  return {dir + "/../share/deskwatch/" + std::string(fileName), dir + "/" + std::string(fileName)};
}

HelpLookup loadHelpTopic(std::string_view name, HelpTopic& out) {
  if (g_helpFile.empty()) return HelpLookup::NoFile;
  std::ifstream in(g_helpFile, std::ios::binary);
  if (!in) {
    for (const std::string& path : helpFileFallbacks(g_helpFile, executableDirectory())) {
      in.clear();
      in.open(path, std::ios::binary);
      if (in) break;
    }
  }
  // NoFile covers both an unset name and no path that opens; NoTopic means the file was read but
  // lacked the topic.
  if (!in) return HelpLookup::NoFile;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<HelpTopic> t = findHelpTopic(text, name);
  if (!t) return HelpLookup::NoTopic;
  out = std::move(*t);
  return HelpLookup::Found;
}

}  // namespace dw
