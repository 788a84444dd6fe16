/*
 * Copies a site's data between a directory of .DAT files and a database, in the direction the
 * options choose. Options are parsed and checked first, and every usage problem exits with 2. The
 * connection string can come from the options or from the database setting, and it must pass
 * connectionStringProblem. One engine record file is built on the source side for each layout.
 * moveSite writes these files to a destination of the other kind, and the run prints the report's
 * lines and exits with 1 when the report is not ok.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/engine_choice.h"
#include "platform/engine/record_store.h"
#include "platform/engine/settings.h"
#include "records/file_layouts.h"
#include "tools/deskmove/connection_string.h"
#include "tools/deskmove/data_move.h"
#include "tools/deskmove/database_destination.h"
#include "tools/deskmove/directory_destination.h"
#include "tools/deskmove/move_options.h"

int main(int argc, char** argv) {
  dw::engine::setProgramName("deskmove");
  dw::engine::setStation(dw::engine::stationFromSystem());
  using namespace dw;
  using namespace dw::move;
  MoveOptions opt;
  const std::string wrong = parseMoveOptions(std::vector<std::string>(argv + 1, argv + argc), opt);
  if (!wrong.empty()) {
    std::fprintf(stderr, "deskmove: %s\n%s", wrong.c_str(), kMoveUsage);
    return 2;
  }
  if (opt.help) {
    std::printf("%s\n%s", kMoveUsage, kMoveHelp);
    return 0;
  }
  if (opt.version) {
    std::fputs("deskmove " DESK_VERSION "\n", stdout);
    return 0;
  }
  // The database setting is used only when the options gave no connection string. The run stops
  // only when both are empty.
  if (opt.conninfo.empty()) opt.conninfo = engine::databaseSetting();
  if (opt.conninfo.empty()) {
    std::fprintf(stderr, "deskmove: no database named (the connection string is empty and DESK_DATABASE is not set)\n%s",
                 kMoveUsage);
    return 2;
  }
  if (const std::string bad = connectionStringProblem(opt.conninfo); !bad.empty()) {
    std::fprintf(stderr, "deskmove: the connection string is malformed: %s\n%s", bad.c_str(), kMoveUsage);
    return 2;
  }

  const bool intoDatabase = opt.direction == Direction::IntoDatabase;
  std::vector<std::unique_ptr<engine::RecordFile>> sources;
  // Copying records is not a change of them: the copies leave no history
  // entries; the site's history is carried as one more file.
  engine::setHistoryWrites(false);
  // The sources are built in this order: trcode, track, history, clients. History's layout names
  // TRACK.DAT as its file. So when moving into the database, track and history are both read from
  // the same path under the directory.
  for (const engine::FileLayout* l : {&trcodeLayout(), &trackLayout(), &historyLayout(), &clientsLayout()}) {
    sources.push_back(std::make_unique<engine::RecordFile>(
        intoDatabase ? engine::makeFileStore(*l, opt.directory + "/" + l->fileName)
                     : engine::makeDatabaseStore(*l, opt.conninfo)));
  }
  const std::unique_ptr<Destination> destination =
      intoDatabase ? makeDatabaseDestination(opt.conninfo) : makeDirectoryDestination(opt.directory);

  const MoveReport report = moveSite(sources, *destination, opt.replace);
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  if (!report.ok) {
    std::fprintf(stderr, "deskmove: %s\n", report.problem.c_str());
    return 1;
  }
  return 0;
}
