#pragma once
#include <array>
#include <string>

// The files on disk that make up one data file of the SQLite engine: the
// database itself and the companions the engine creates beside it while the
// file is in use (write-ahead journal, shared-memory index, rollback
// journal). Nothing but the engine may ever write to any of them.
namespace dw::engine {

inline constexpr std::array<const char*, 3> kCompanionSuffixes = {"-wal", "-shm", "-journal"};

// The data file's path followed by the paths of its companions.
inline std::array<std::string, 1 + kCompanionSuffixes.size()> engineFilesOf(const std::string& dataPath) {
  std::array<std::string, 1 + kCompanionSuffixes.size()> files;
  files[0] = dataPath;
  for (std::size_t i = 0; i < kCompanionSuffixes.size(); ++i) files[i + 1] = dataPath + kCompanionSuffixes[i];
  return files;
}

}  // namespace dw::engine
