#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/engine_choice.h"
#include "platform/engine/record_store.h"
#include "platform/engine/settings.h"
#include "records/file_layouts.h"
#include "tools/deskmove/data_move.h"
#include "tools/deskmove/move_options.h"

int main(int argc, char** argv) {
  dw::engine::setProgramName("deskmove");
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
  if (opt.conninfo.empty()) opt.conninfo = engine::databaseSetting();
  if (opt.conninfo.empty()) {
    std::fprintf(stderr, "deskmove: no database named (the connection string is empty and DESK_DATABASE is not set)\n%s",
                 kMoveUsage);
    return 2;
  }

  std::vector<FilePair> files;
  for (const engine::FileLayout* l : {&trcodeLayout(), &trackLayout(), &clientsLayout()}) {
    auto onDisk = std::make_unique<engine::RecordFile>(engine::makeFileStore(*l, opt.directory + "/" + l->fileName));
    auto inDatabase = std::make_unique<engine::RecordFile>(engine::makeDatabaseStore(*l, opt.conninfo));
    FilePair p{l->label, nullptr, nullptr};
    if (opt.direction == Direction::IntoDatabase) {
      p.source = std::move(onDisk);
      p.destination = std::move(inDatabase);
    } else {
      p.source = std::move(inDatabase);
      p.destination = std::move(onDisk);
    }
    files.push_back(std::move(p));
  }

  const MoveReport report = moveFiles(files, opt.replace);
  for (const std::string& line : report.lines) std::printf("%s\n", line.c_str());
  if (!report.ok) {
    std::fprintf(stderr, "deskmove: %s\n", report.problem.c_str());
    return 1;
  }
  return 0;
}
