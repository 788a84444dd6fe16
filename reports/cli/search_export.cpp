#include "reports/cli/search_export.h"

#include <chrono>
#include <cstdio>

#include "platform/engine/search_words.h"
#include "platform/engine/settings.h"
#include "reports/export/csv_export.h"

namespace dw {

int runSearchExport(std::string_view words, std::string_view output, const ExportOptions& options) {
  if (engine::SearchWords(words).empty()) {
    std::fprintf(stderr, "deskprnt: --search: no words to look for\n");
    return 1;
  }
  engine::setWaitLimit(std::chrono::seconds(15));
  // A search that reads every record is slow on a large file: say why.
  engine::setEngineNote([](const std::string&, const std::string& text) {
    std::fprintf(stderr, "deskprnt: %s\n", text.c_str());
  });
  return runCsvExportMatching(words, output, options);
}

}  // namespace dw
