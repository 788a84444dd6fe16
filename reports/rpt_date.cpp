// "Assignments by Date": the recent assignments, two lines each, by date.
#include "platform/date.h"
#include "records/record_buffers.h"
#include "reports/procedures.h"
#include "reports/run/report_run.h"

namespace dw::report {
namespace {

enum HeaderSlot { kDate, kTime };
enum DetailSlot { kAssigned, kPriority, kDoc, kTrCode, kProblem, kProblem2 };
// Index of the footer's one slot, the three-wide field after "PAGE", handed to the writer.
constexpr int kFooterPage = 0;

struct Bands {
  Band header, detail, closing, footer;
  Bands() {
    header.slot(8).blanks(14).text("Assignments in Order of Assigned Date").blanks(16).slot(5);
    header.lf().lf().lf().cr();
    header.text("Assigned").at(13).text("Priority").at(23).text("DOC").at(29).text("Code").at(52).text("Problem");
    header.lf().cr();
    header.text("--------").at(13).text("--------").at(23).text("----").at(29).text("----").at(36);
    header.text(std::string(45, '-')).cr().lf().cr();

    detail.blanks(1).slot(8).at(13).slot(2).at(23).slot(4).at(29).slot(3).at(36).slot(45).lf().cr();
    // blanks(35) starts PROBLEM2 in the same column where at(36) starts PROBLEM, so the two halves
    // of the problem line up.
    detail.blanks(35).slot(45).cr().lf().cr();

    closing.cr();

    // Each page ends with its number and a form feed.
    footer.lf().cr().blanks(37).text("PAGE").blanks(1).slot(3).cr().lf().cr().ff().cr();
  }
};

}  // namespace

void RPT_DATE() {
  static Bands b;
  static std::uint8_t TO_SCREEN = 0;
  ReportWriter writer(&b.header, &b.footer, kFooterPage);
  // Assigned today or on one of the 13 days before, or later.
  const double since = todayDayNumber() - 14;
  // The range start puts since into TRA.DATE, so reading begins there and earlier records are only
  // counted. The strict > still drops records dated exactly since. With today at 1000, since is
  // 986 and records from DATE 987 on are printed.
  ReportRun run(TRACK_FILE, TRA_SUPER_KEY, writer, b.header, kDate, kTime, [since] { return TRA.DATE > since; },
                [since] { TRA.DATE = since; });
  if (!run.begin(TO_SCREEN)) return;
  while (!run.done()) {
    b.detail.fillDate(kAssigned, TRA.DATE);
    b.detail.fillDigits(kPriority, TRA.PRIORITY);
    b.detail.fillDigits(kDoc, TRA.DOC_NUMBER);
    b.detail.fillDigits(kTrCode, TRA.TR_CODE);
    b.detail.fill(kProblem, TRA.PROBLEM.view());
    b.detail.fill(kProblem2, TRA.PROBLEM2.view());
    writer.print(b.detail);
    run.fetchNext();
  }
  // The closing band is printed even when no record was selected.
  writer.print(b.closing);
  run.finish();
}

}  // namespace dw::report
