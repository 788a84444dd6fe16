/*
 * Command-line entry for the report program. With no arguments it runs the interactive Reports
 * menu. Otherwise parse fills Options and refuses wrong or conflicting options with exit 2, and
 * main hands off to the one action chosen: a report, a search export, a history prune, a history
 * export or a CSV export. --help and --version are answered before any output work starts. Output
 * defaults to "-", which means standard output.
 */
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/output_file.h"
#include "platform/engine/settings.h"
#include "reports/cli/command_line_report.h"
#include "reports/cli/history_prune.h"
#include "reports/cli/search_export.h"
#include "reports/deskprnt.h"
#include "reports/export/csv_export.h"

namespace {

// Printed after every usage error, and at the head of the --help text.
constexpr const char* kUsage =
    "Usage: deskprnt\n"
    "       deskprnt --report clients|date|problems|trcodes|time [--output FILE]\n"
    "       deskprnt --export track|clients|trcodes [--raw-text] [--output FILE]\n"
    "       deskprnt --search WORDS [--raw-text] [--output FILE]\n"
    "       deskprnt --history [--doc N] [--since YYYY-MM-DD] [--raw-text] [--output FILE]\n"
    "       deskprnt --prune-history [--days N]\n"
    "       deskprnt --help | --version\n";

// Printed only by --help, after kUsage.
constexpr const char* kHelp =
    "\n"
    "Without options, shows the Reports menu on this terminal. The data files\n"
    "are those of the current directory, or the PostgreSQL database that\n"
    "DESK_DATABASE names.\n"
    "\n"
    "  --report NAME    write a report as the menu writes it to a disk file:\n"
    "                   clients, date, problems, trcodes or time\n"
    "  --export NAME    write a data file as CSV (UTF-8, CRLF line ends):\n"
    "                   track, clients or trcodes\n"
    "  --search WORDS   write the assignments holding every word (in any\n"
    "                   order, as part of a word, any case; \"a phrase\" as\n"
    "                   typed) as CSV like --export track, newest first\n"
    "  --history        write the history of the assignments as CSV, oldest\n"
    "                   first: one line per changed field (time, user, host,\n"
    "                   DOC, action, field, old value, new value)\n"
    "  --doc N          with --history: of assignment DOC number N only\n"
    "  --since DATE     with --history: the changes from that day on\n"
    "  --prune-history  remove the history entries older than the days of\n"
    "                   --days N, or else of DESK_HISTORY_DAYS (unset: the\n"
    "                   history is kept for ever)\n"
    "  --raw-text       with --export, --search or --history: text exactly as stored;\n"
    "                   without it a text beginning with = + - @ tab or CR\n"
    "                   gets a ' in front, so that a spreadsheet shows it\n"
    "                   instead of running it\n"
    "  --output FILE    where to write; \"-\" or no --output: standard output;\n"
    "                   a report to \"+FILE\" is added to the end of FILE.\n"
    "                   A file is replaced only once the output is complete;\n"
    "                   after a failure it is left as it was. Names ending in\n"
    "                   .DAT and files holding a database are refused.\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be made, 2 wrong options.\n"
    "See deskprnt(1) for details.\n";

// An optional holds a value only when its option was given, and parse refuses a second occurrence
// of it. The bool flags can be repeated without error.
struct Options {
  bool help = false;
  bool version = false;
  bool rawText = false;
  std::optional<std::string> report;
  std::optional<std::string> exportFile;
  std::optional<std::string> search;
  std::optional<std::string> output;
  bool history = false;
  std::optional<std::string> doc;
  std::optional<std::string> since;
  bool prune = false;
  std::optional<std::string> days;
};

// A DOC number as typed: digits, at most a few of them.
std::optional<double> docNumber(const std::string& text) {
  // Only 1 to 9 ASCII digits are accepted, so stod never sees a sign, point or exponent. The value
  // then stays below a billion and is exact in a double. For example, "007" gives 7.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stod(text);
}

// YYYY-MM-DD naming a day of the calendar.
bool isIsoDate(const std::string& t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (t[static_cast<std::size_t>(i)] < '0' || t[static_cast<std::size_t>(i)] > '9') return false;
  const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(5, 2)), d = std::stoi(t.substr(8, 2));
  // February allows 29 in this table. The next line refuses 29 February outside leap years; a year
  // divisible by 100 but not by 400 is not a leap year.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
  return !(m == 2 && d == 29 && !(y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)));
}

// Always returns 2, the usage-error status, so a caller can return the result directly.
int usageError(const std::string& message) {
  std::fprintf(stderr, "deskprnt: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// Parses argv into `opt`; returns 0, or 2 after telling the user what is wrong.
int parse(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string> value;
    // Only arguments starting with "--" are split, and only at the first '='. For example,
    // "--output=a=b" gives the name --output and the value "a=b".
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = std::string(arg.substr(eq + 1));
    }
    // Takes the inline = value if there was one; otherwise it consumes the next argument and
    // advances i. That argument is taken even when it looks like an option, so "--report --export"
    // makes "--export" the report name. An empty value in either form is refused.
    auto takeValue = [&](std::optional<std::string>& into) {
      if (into) return usageError("option '" + std::string(name) + "' given twice");
      if (!value) {
        if (i + 1 >= argc) return usageError("option '" + std::string(name) + "' needs a value");
        value = argv[++i];
      }
      if (value->empty()) return usageError("option '" + std::string(name) + "' needs a value");
      into = std::move(value);
      return 0;
    };
    if (name == "--help" && !value) {
      opt.help = true;
    } else if (name == "--version" && !value) {
      opt.version = true;
    } else if (name == "--raw-text" && !value) {
      opt.rawText = true;
    } else if (name == "--report") {
      if (int rc = takeValue(opt.report)) return rc;
    } else if (name == "--export") {
      if (int rc = takeValue(opt.exportFile)) return rc;
    } else if (name == "--search") {
      // An empty search is the run's own error (exit 1), not a usage error.
      if (opt.search) return usageError("option '--search' given twice");
      // Unlike takeValue, this branch accepts an empty value, whether from "--search=" or from an
      // empty argument.
      if (!value) {
        if (i + 1 >= argc) return usageError("option '--search' needs a value");
        value = argv[++i];
      }
      opt.search = std::move(value);
    } else if (name == "--output") {
      if (int rc = takeValue(opt.output)) return rc;
    } else if (name == "--history" && !value) {
      opt.history = true;
    } else if (name == "--doc") {
      if (int rc = takeValue(opt.doc)) return rc;
    } else if (name == "--since") {
      if (int rc = takeValue(opt.since)) return rc;
    } else if (name == "--prune-history" && !value) {
      opt.prune = true;
    } else if (name == "--days") {
      if (int rc = takeValue(opt.days)) return rc;
    } else if (arg.starts_with("-") && arg != "-") {
      return usageError("unknown option '" + std::string(arg) + "'");
    } else {
      return usageError("unexpected argument '" + std::string(arg) + "'");
    }
  }
  // Counts the chosen actions. Because at most one may be set, main's chain of ifs never meets
  // two.
  if ((opt.report ? 1 : 0) + (opt.exportFile ? 1 : 0) + (opt.search ? 1 : 0) + (opt.history ? 1 : 0) +
          (opt.prune ? 1 : 0) >
      1)
    return usageError("--report, --export, --search, --history and --prune-history cannot be combined");
  if (opt.output && !opt.report && !opt.exportFile && !opt.search && !opt.history)
    return usageError("--output goes with --report, --export, --search or --history");
  if (opt.rawText && !opt.exportFile && !opt.search && !opt.history)
    return usageError("--raw-text goes with --export, --search or --history");
  if ((opt.doc || opt.since) && !opt.history) return usageError("--doc and --since go with --history");
  if (opt.doc && !docNumber(*opt.doc)) return usageError("--doc: '" + *opt.doc + "' is not a DOC number");
  if (opt.since && !isIsoDate(*opt.since)) return usageError("--since: '" + *opt.since + "' is not a date YYYY-MM-DD");
  if (opt.days && !opt.prune) return usageError("--days goes with --prune-history");
  if (opt.days && !dw::historyDays(*opt.days)) return usageError("--days: '" + *opt.days + "' is not a number of days (1 or more)");
  // A leading '+' means appending only for --report. The message shows the ./ form, so that a file
  // really named "+x" can still be written by an export.
  if ((opt.exportFile || opt.search || opt.history) && opt.output && opt.output->starts_with("+"))
    return usageError("an export is not added to a file; to name a file beginning with '+', write ./" +
                      *opt.output);
  // A bad export name is caught here, so it gives exit 2 before anything is opened.
  if (opt.exportFile && !dw::isExportName(*opt.exportFile))
    return usageError("no file '" + *opt.exportFile + "' to export (track, clients or trcodes)");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  dw::engine::setProgramName("deskprnt");
  dw::engine::setStation(dw::engine::stationFromSystem());
  // Only a run with no arguments at all gets the menu. Any argument, even an empty one, goes
  // through parse; an empty one is refused as unexpected.
  if (argc == 1) return dw::runDeskprnt();
  Options opt;
  if (int rc = parse(argc, argv, opt)) return rc;
  if (opt.help) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (opt.version) {
    std::fputs("deskprnt " DESK_VERSION "\n", stdout);
    return 0;
  }
  // Called before any of the run functions, so it is in place for whichever output the chosen
  // action makes.
  dw::removeUnfinishedOutputOnSignals();
  // /dev/stdout is standard output as it stands: opened afresh it would be
  // emptied, also when it is a file the caller meant to add to (">>").
  std::string output = opt.output.value_or("-");
  if (output == "/dev/stdout") output = "-";
  if (opt.report) return dw::runCommandLineReport(*opt.report, output);
  if (opt.search) return dw::runSearchExport(*opt.search, output, dw::ExportOptions{opt.rawText});
  // Without --days the run gets nullopt. With --days, parse has already made sure that historyDays
  // accepts the text.
  if (opt.prune) return dw::runHistoryPrune(opt.days ? dw::historyDays(*opt.days) : std::nullopt);
  if (opt.history) {
    dw::HistoryQuery query;
    // parse has checked --doc with docNumber, so query.doc gets a value. A missing --since becomes
    // an empty string.
    if (opt.doc) query.doc = docNumber(*opt.doc);
    query.since = opt.since.value_or("");
    return dw::runHistoryExport(query, output, dw::ExportOptions{opt.rawText});
  }
  // Only --export is left to reach this line, because parse made sure some action was chosen.
  return dw::runCsvExport(*opt.exportFile, output, dw::ExportOptions{opt.rawText});
}
