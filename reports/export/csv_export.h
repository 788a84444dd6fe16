#pragma once
#include <optional>
#include <string>
#include <string_view>

// A data file as CSV for spreadsheets and scripts, read while stations work.
//
//   deskprnt --export track --output track.csv
//
// One header row of field names, then one row per record in the order of the
// file's first key (TRACK by date and DOC number, CLIENTS by last name,
// TRCODE by code); TRACK's memo is the last column, EXPAND. The format is in
// csv_text.h; text that a spreadsheet would read as a formula is written
// with a "'" in front unless the options ask for it raw.
namespace dw {

// The names an export takes: "track", "clients", "trcodes".
bool isExportName(std::string_view name);

struct ExportOptions {
  // Text cells exactly as stored: no "'" in front of one a spreadsheet would
  // read as a formula (csv::spreadsheetSafe).
  bool rawText = false;
};

// Writes the named data file of the current directory as CSV to `output`
// ("-" is standard output; a FIFO or pipe is taken). Never writes to a data
// file or its companions, a ".DAT" name or any file that holds a database.
// A file is replaced whole at the end; on any failure the file of that name
// is left as it was. Messages go to standard error. Returns the exit code:
// 0 when every record was written, 1 otherwise.
int runCsvExport(std::string_view name, std::string_view output, const ExportOptions& options = {});

// The assignments holding every one of `words` (a search, as the lists'
// Ctrl-S finds them), newest first, in the format and with the columns of
// the TRACK export. The same exit codes.
int runCsvExportMatching(std::string_view words, std::string_view output, const ExportOptions& options = {});

// The history of the assignments as CSV: one row per changed field of each
// entry (time, user, host, DOC, action, field, old value, new value),
// oldest first; of one assignment only, and from a day (YYYY-MM-DD) on,
// when asked. The same exit codes.
struct HistoryQuery {
  std::optional<double> doc;
  std::string since;  // "YYYY-MM-DD"; empty: from the first entry
};
int runHistoryExport(const HistoryQuery& query, std::string_view output, const ExportOptions& options = {});

}  // namespace dw
