#pragma once
#include <string>
#include <vector>

// The command line of the moving tool.
namespace dw::move {

enum class Direction { None, IntoDatabase, FromDatabase };

struct MoveOptions {
  Direction direction = Direction::None;
  std::string conninfo;          // the database, a libpq connection string
  std::string directory = ".";   // the folder of the data files
  bool replace = false;          // empty non-empty destinations first
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. Returns an empty string, or
// what is wrong with them.
std::string parseMoveOptions(const std::vector<std::string>& args, MoveOptions& opt);

extern const char* const kMoveUsage;
extern const char* const kMoveHelp;

}  // namespace dw::move
