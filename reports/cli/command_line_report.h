#pragma once
#include <string_view>

// Reports without the menu or a terminal (cron, scripts): the named report
// ("clients", "date", "problems", "trcodes", "time") written to a file, with
// exactly the bytes the same report to a disk file from the menu writes.
// output "-" is standard output; a name starting with "+" appends as in the
// menu. Messages go to standard error. Returns the process exit code: 0 when
// the whole report was written, non-zero otherwise.
namespace dw {

int runCommandLineReport(std::string_view reportName, std::string_view output);

}  // namespace dw
