#pragma once
#include <string_view>

// A data file as CSV for spreadsheets and scripts, read while stations work.
//
//   deskprnt --export track --output track.csv
//
// One header row of field names, then one row per record in the order of the
// file's first key (TRACK by date and DOC number, CLIENTS by last name,
// TRCODE by code); TRACK's memo is the last column, EXPAND. The format is in
// csv_text.h.
namespace dw {

// The names an export takes: "track", "clients", "trcodes".
bool isExportName(std::string_view name);

// Writes the named data file of the current directory as CSV to `output`
// ("-" is standard output). Never writes to a data file or its companions.
// Messages go to standard error; on any failure a file being written is
// removed again. Returns the exit code: 0 when every record was written,
// 1 otherwise.
int runCsvExport(std::string_view name, std::string_view output);

// The assignments holding every one of `words` (a search, as the lists'
// Ctrl-S finds them), newest first, in the format and with the columns of
// the TRACK export. The same exit codes.
int runCsvExportMatching(std::string_view words, std::string_view output);

}  // namespace dw
