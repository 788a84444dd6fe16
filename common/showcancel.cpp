#include "common/showcancel.h"

#include <string>

#include "common/chkerr.h"
#include "platform/error.h"
#include "platform/print_job.h"
#include "platform/textfile.h"

namespace dw {

MessageText REPORT_DEVICE;

void SHOWCANCEL_() {
  std::string name = REPORT_DEVICE.trimmed();
  // The banner goes to the end of the file either way, so an append marker
  // left in front of the name means the same file.
  if (!name.empty() && name.front() == '+') name.erase(0, name.find_first_not_of(' ', 1));
  // A printer port's output waits in its spool until the run hands it over.
  const std::string path = isPrinterName(name) ? printerSpool(name) : name;
  struct Line {
    const char* text;
    const char* tag;
  };
  static constexpr Line kLines[] = {
      {"**********************", "SHWCNCL_/29"},
      {"*  REPORT CANCELLED  *", "SHWCNCL_/30"},
      {"**********************", "SHWCNCL_/31"},
      {"\f", "SHWCNCL_/32"},
  };
  for (const Line& line : kLines) {
    const int code = appendSharedLine(path, std::string(line.text) + "\r\n");
    if (code == 0)
      clearError();
    else
      setError(code);
    CHKERR(line.tag);
  }
}

}  // namespace dw
