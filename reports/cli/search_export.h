#pragma once
#include <string_view>

#include "reports/export/csv_export.h"

// deskprnt --search "WORDS" [--output FILE]: the assignments holding the
// words, newest first, as the CSV of the TRACK export. Exit code 1 when no
// word is given or the data cannot be read, 0 otherwise (also when nothing
// matches: the file then holds the header row alone).
namespace dw {

int runSearchExport(std::string_view words, std::string_view output, const ExportOptions& options = {});

}  // namespace dw
