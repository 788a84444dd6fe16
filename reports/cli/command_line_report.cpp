#include "reports/cli/command_line_report.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/shutdown.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "records/data_file.h"
#include "records/open_files.h"
#include "reports/procedures.h"
#include "reports/run/report_run.h"

namespace dw {
namespace {

struct NamedReport {
  std::string_view name;
  void (*procedure)();
};

constexpr std::array<NamedReport, 5> kReports = {{
    {"clients", report::CLIENTS},
    {"date", report::RPT_DATE},
    {"problems", report::RPT_PROB},
    {"trcodes", report::RPT_TRCODE},
    {"time", report::TIME_TAKEN},
}};

void say(const std::string& text) { std::fprintf(stderr, "deskprnt: %s\n", text.c_str()); }

// The reason a destination was refused, as a user reads it.
std::string refusal(const std::string& why) {
  if (why == "A DATA FILE") return "it is a data file or one of the files the data files keep beside them";
  if (why == "NOT A FILE") return "it is not a file (a directory or a pipe?)";
  if (why == "A PRINTER, NOT A FILE") return "it is a printer name; give a file name";
  return why;
}

// The data files opened as the report program opens them, but nothing is
// created or rebuilt here: a missing or damaged file is an error to report.
bool openDataFiles() {
  setOpenOrder(OpenOrder::Report);
  for (DataFile* f : filesInOpenOrder()) {
    if (f->open()) continue;
    std::string why = errorText();
    if (errorCode() == err::KeysMustBeRebuilt) why += " (start deskprnt or deskmain once to rebuild it)";
    say(f->shownName() + ": " + why);
    return false;
  }
  return true;
}

}  // namespace

int runCommandLineReport(std::string_view reportName, std::string_view output) {
  const NamedReport* chosen = nullptr;
  for (const NamedReport& r : kReports)
    if (r.name == reportName) chosen = &r;
  if (!chosen) {
    say("unknown report \"" + std::string(reportName) + "\"; one of: clients, date, problems, trcodes, time");
    return 2;
  }
  if (output.empty() || output == "+") {
    say("no output file given");
    return 2;
  }

  CommandLineRun run;
  run.output = std::string(output);
  run.standardOutput = output == "-";

  engine::setWaitLimit(std::chrono::seconds(15));
  // An error that ends the program on the way still closes the files.
  const ShutdownId closing = onShutdown(closeDataFiles);
  int exitCode = 1;
  if (openDataFiles()) {
    setCommandLineRun(&run);
    chosen->procedure();
    setCommandLineRun(nullptr);
    const std::string where = run.standardOutput ? std::string("standard output") : run.failedTarget;
    if (!run.started) {
      say("cannot write the report to " + where + ": " + refusal(run.failure));
    } else if (!run.failure.empty()) {
      say("the report in " + where + " is incomplete: " + refusal(run.failure));
    } else {
      exitCode = 0;
    }
  }
  closeDataFiles();
  cancelShutdown(closing);
  return exitCode;
}

}  // namespace dw
