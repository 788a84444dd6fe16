/*
 * Turns the moving tool's arguments into MoveOptions, and holds the usage and help texts the
 * program prints. parseMoveOptions reads the arguments once, from left to right, and fills the
 * options in place. It stops at the first fault and returns its text, so an empty result means the
 * options are complete. Asking for help or the version skips the check that a direction was given.
 */
#include "tools/deskmove/move_options.h"

#include <optional>
#include <string_view>

namespace dw::move {

const char* const kMoveUsage =
    "Usage: deskmove [--replace] --into-database CONNINFO [DIRECTORY]\n"
    "       deskmove [--replace] --from-database CONNINFO [DIRECTORY]\n"
    "       deskmove --help | --version\n";

const char* const kMoveHelp =
    "Copies the three data files (TRCODE, TRACK, CLIENTS) between a directory\n"
    "and a PostgreSQL database, every record and memo byte for byte.\n"
    "\n"
    "  --into-database CONNINFO  from DIRECTORY's files into the database's tables\n"
    "  --from-database CONNINFO  from the database's tables into DIRECTORY's files\n"
    "  DIRECTORY                 the folder of the data files (default: the\n"
    "                            current directory)\n"
    "  --replace                 empty destination files or tables that hold\n"
    "                            records; without it they are left alone and\n"
    "                            nothing is copied\n"
    "  --help                    show this text and exit\n"
    "  --version                 show the version and exit\n"
    "\n"
    "CONNINFO is a libpq connection string, as in DESK_DATABASE, for example\n"
    "\"host=deskserver dbname=desk user=desk\" or \"postgresql://deskserver/desk\";\n"
    "\"\" stands for the DESK_DATABASE setting. Missing destination files or\n"
    "tables are created. The source is read from one snapshot of each file,\n"
    "so a site in use can be copied (an online backup). The destination is\n"
    "written whole or not at all: each file is checked (record count and the\n"
    "content of every record and memo), and then the three are put in place\n"
    "together (one transaction in a database; in a directory, new files\n"
    "under temporary names renamed into place, and a move cut off there is\n"
    "undone by the next deskmove or program that opens the files). A\n"
    "destination that stations are using is refused. Records keep their\n"
    "order; positions are numbered afresh from 1, also with --replace.\n"
    "\n"
    "Exit status: 0 copied, 1 an error (the destination is left as it was),\n"
    "2 wrong options.\n";

// The fields of opt are set as their arguments are read, so after an error the ones set before it
// keep their new values.
std::string parseMoveOptions(const std::vector<std::string>& args, MoveOptions& opt) {
  std::optional<std::string> directory;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view name = arg;
    std::optional<std::string> value;
    // Only an argument starting with "--" is split, at its first '='. For example,
    // "--into-database=host=x" gives the name "--into-database" and the value "host=x". An
    // argument like "-h=x" is not split and is reported as an unknown option.
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    }
    if (name == "--help" || name == "-h") {
      if (value) return "option '--help' takes no value";
      opt.help = true;
    } else if (name == "--version") {
      if (value) return "option '--version' takes no value";
      opt.version = true;
    } else if (name == "--replace") {
      if (value) return "option '--replace' takes no value";
      opt.replace = true;
    } else if (name == "--into-database" || name == "--from-database") {
      // A second direction option is refused, even when it repeats the first one.
      if (opt.direction != Direction::None) return "give one of --into-database and --from-database, once";
      if (!value) {
        // Without an '=', the database option takes the next argument as its value, whatever that
        // argument is. "--from-database=" is accepted and stores an empty conninfo.
        if (i + 1 >= args.size()) return "option '" + std::string(name) + "' needs a connection string";
        value = args[++i];
      }
      opt.direction = name == "--into-database" ? Direction::IntoDatabase : Direction::FromDatabase;
      opt.conninfo = *value;
    } else if (arg.starts_with("-") && arg != "-") {
      return "unknown option '" + std::string(arg) + "'";
    } else {
      if (directory) return "more than one directory given";
      if (arg.empty()) return "the directory name is empty";
      directory = std::string(arg);
    }
  }
  // With --help or --version, a missing direction is not an error, and the directory is not copied
  // into opt.
  if (opt.help || opt.version) return {};
  if (opt.direction == Direction::None) return "give --into-database or --from-database";
  // When no directory is given, opt.directory keeps its default of ".".
  if (directory) opt.directory = *directory;
  return {};
}

}  // namespace dw::move
