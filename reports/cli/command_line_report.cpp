#include "reports/cli/command_line_report.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/chkerr.h"
#include "common/shutdown.h"
#include "platform/engine/engine_choice.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "platform/output_file.h"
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

// The run under way, for the error check's reporter below.
const CommandLineRun* g_run = nullptr;

// What became of the destination when the run could not finish.
std::string outcome(const CommandLineRun& run) {
  if (run.standardOutput) return "the report on standard output is incomplete";
  const std::string name = run.failedTarget.empty() ? run.output : run.failedTarget;
  if (run.olderKept) return "the report was not written; " + name + " is left as it was";
  return "the report in " + name + " is incomplete";
}

// An unexpected error met while the report reads its data file (a damaged
// file): said with the program and the file, for whoever runs the command.
// Not added to ERROR.LOG: the log is the trail of the error box the users at
// the stations see; the command line tells its own caller, as for a data
// file that cannot be opened.
void reportReadError(int code, const std::string& text) {
  const std::string file = g_run && !g_run->reading.empty() ? g_run->reading + ": " : std::string();
  std::string line = file + text + " (" + std::to_string(code) + ")";
  if (g_run) line += "; " + outcome(*g_run);
  say(line);
}

// The data files opened as the report program opens them, but nothing is
// created or rebuilt here: a missing or damaged file is an error to report.
bool openDataFiles() {
  setOpenOrder(OpenOrder::Report);
  const auto files = filesInOpenOrder();
  engine::connectAhead(static_cast<int>(files.size()));
  for (DataFile* f : files) {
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
  if (!run.standardOutput && run.output.front() != '+') run.failedTarget = run.output;
  if (run.output.front() == '+') run.failedTarget = run.output.substr(1);

  engine::setWaitLimit(std::chrono::seconds(15));
  // An error that ends the program on the way still closes the files.
  const ShutdownId closing = onShutdown(closeDataFiles);
  int exitCode = 1;
  if (openDataFiles()) {
    setCommandLineRun(&run);
    g_run = &run;
    setErrorReporter(reportReadError);
    chosen->procedure();
    setErrorReporter(nullptr);
    g_run = nullptr;
    setCommandLineRun(nullptr);
    const std::string where = run.standardOutput ? std::string("standard output") : run.failedTarget;
    if (!run.started) {
      say("cannot write the report to " + where + ": " + outputFailureSentence(run.failure));
    } else if (!run.failure.empty()) {
      say(where + ": " + outputFailureSentence(run.failure) + "; " + outcome(run));
    } else {
      exitCode = 0;
    }
  }
  closeDataFiles();
  cancelShutdown(closing);
  return exitCode;
}

}  // namespace dw
