#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/client_record.h"
#include "records/track_record.h"
#include "records/trcode_record.h"

// Running the programs as a script or cron would (no terminal, no TERM,
// standard input from /dev/null) and the data and CSV they work on.
namespace dw::test {

struct RunResult {
  int exitCode = -1;  // 128 + signal when killed
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `cwd` and waits for it.
RunResult runCommand(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& cwd);

// Data files with the given records, created in `dir`.
void writeTrackFile(const std::filesystem::path& dir, const std::vector<std::pair<TrackRecord, std::string>>& records);
void writeClientsFile(const std::filesystem::path& dir, const std::vector<ClientRecord>& records);
void writeTrcodeFile(const std::filesystem::path& dir, const std::vector<TrcodeRecord>& records);

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, std::string_view bytes);

// RFC 4180, strictly: every row ends in CR LF, quotes only around whole
// fields. Anything else is reported in `error` (and parsing stops).
std::vector<std::vector<std::string>> parseCsv(std::string_view text, std::string& error);

}  // namespace dw::test
