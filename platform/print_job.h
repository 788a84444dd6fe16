#pragma once
#include <string>
#include <string_view>
#include <vector>

// Printers. The report program's printer ports (LPT1..LPT4) and the standard printer
// (PRN) are not devices on this host: what a program writes to one of them is
// collected in a spool file in the current directory ("$P" + number + ".PRN")
// and handed to the host's print system (lp, else lpr) by flushPrinters().
// A spool that cannot be printed is kept, so a report is never thrown away.
namespace dw {

// "LPT1".."LPT4" and "PRN", in any letter case.
bool isPrinterName(std::string_view name);

// The spool file that stands for the printer `name` (created empty on first
// use, exclusively: never an existing file or a link; the same file until it
// is flushed). "" when no spool can be created (the folder cannot be
// written, or every name is taken).
std::string printerSpool(std::string_view name);

// The outcome of handing one spool to the print system.
struct PrintOutcome {
  std::string printer;  // "LPT1"
  std::string spool;    // the spool file
  bool printed = false;  // handed over and removed; otherwise the file is kept
  std::string why;       // why it was kept
};

// Hands every spool with contents to the print system, started directly
// (never through a shell) with its output discarded; empty spools are
// removed. Also run at the program's end if a spool is still pending.
std::vector<PrintOutcome> flushPrinters();

// Starts `program` with `args` and waits for it; its standard output and
// error go nowhere. Returns its exit status, or -1 with the reason in `why`.
int runQuietly(const std::string& program, const std::vector<std::string>& args, std::string& why);

}  // namespace dw
