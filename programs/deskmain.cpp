/*
 * Entry point: sets the engine's program name and station, then runs the program when no arguments
 * are given. It prints help or the version for exactly one matching option. It rejects anything
 * else with status 2.
 */
#include <cstdio>
#include <cstring>

#include "platform/engine/settings.h"
#include "tracker/deskmain.h"

namespace {

constexpr const char* kUsage =
    "Usage: deskmain [--help | --version]\n"
    "Starts the support-desk tracking program on this terminal, with the data\n"
    "files TRACK.DAT, CLIENTS.DAT and TRCODE.DAT of the current directory, or\n"
    "the PostgreSQL database that DESK_DATABASE names.\n";

}  // namespace

int main(int argc, char** argv) {
  dw::engine::setProgramName("deskmain");
  dw::engine::setStation(dw::engine::stationFromSystem());
  if (argc == 1) return dw::runDeskmain();
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    std::fputs("\n  --help     show this text and exit\n"
               "  --version  show the version and exit\n"
               "\nSee deskmain(1) for the keys and the terminal settings.\n",
               stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("deskmain " DESK_VERSION "\n", stdout);
    return 0;
  }
  // Example: "deskmain --help x" has argc 3, so it reaches here. The argument named in the message
  // is then argv[2], "x"; for "deskmain foo" it is argv[1].
  const bool firstIsOption = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
  const char* bad = firstIsOption ? argv[2] : argv[1];
  std::fprintf(stderr, "deskmain: unexpected argument '%s'\n%s", bad, kUsage);
  return 2;
}
