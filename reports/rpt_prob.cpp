// "Problems and Solutions": a ten-line block per recent assignment.
#include "platform/date.h"
#include "records/record_buffers.h"
#include "reports/procedures.h"
#include "reports/run/report_run.h"

namespace dw::report {
namespace {

enum HeaderSlot { kDate, kTime };
// Order follows the detail band's slots: the start date sits beside PROBLEM2 and the fix date
// beside COMMENT1.
enum DetailSlot { kClient, kDoc, kProblem, kAssigned, kProblem2, kFixed, kComment1, kComment2, kComment3, kComment4 };
constexpr int kFooterPage = 0;

struct Bands {
  Band header, detail, closing, footer;
  Bands() {
    header.slot(8).blanks(21).text("Problems and Solutions").blanks(22).slot(5).cr().lf().lf().lf().cr();

    const std::string dashes45(45, '-');
    detail.text("Client:").blanks(1).slot(15).blanks(17).text("DOC").blanks(1).text("#").slot(4).lf().cr();
    // "Client:", a blank, 15 and 17 blanks make 40 columns, so these nine dashes underline "DOC #"
    // and its four digits.
    detail.blanks(40).text("---------").lf();
    detail.lf().cr();
    detail.blanks(22).slot(45).blanks(1).text("|<--Problem").lf().cr();
    // 8 + 2 + 7 + 5 = 22, the same indent as the blanks(22) lines, so all six 45-wide text slots
    // start in one column.
    detail.slot(8).blanks(2).text("(Start)").blanks(5).slot(45).blanks(1).text("|").lf().cr();
    // The rule between the problem and the solution lines, under the same 45 columns.
    detail.text("--------").blanks(14).text(dashes45).lf().cr();
    detail.slot(8).blanks(2).text("(Fixed)").blanks(5).slot(45).blanks(1).text("|").lf().cr();
    detail.blanks(22).slot(45).blanks(1).text("|<--Solution").lf().cr();
    detail.blanks(22).slot(45).blanks(1).text("|").lf().cr();
    detail.blanks(22).slot(45).blanks(1).text("|").cr().lf().cr();

    closing.cr();

    // There is no line feed before the page number, unlike the RPT_DATE footer; each page still
    // ends with a form feed.
    footer.blanks(36).text("Page").blanks(1).slot(3).cr().lf().cr().ff().cr();
  }
};

}  // namespace

void RPT_PROB() {
  static Bands b;
  static std::uint8_t TO_SCREEN = 0;
  ReportWriter writer(&b.header, &b.footer, kFooterPage);
  // The same fourteen-day window as RPT_DATE: DATE must be later than since, and the range start
  // begins reading at since.
  const double since = todayDayNumber() - 14;
  ReportRun run(TRACK_FILE, TRA_SUPER_KEY, writer, b.header, kDate, kTime, [since] { return TRA.DATE > since; },
                [since] { TRA.DATE = since; });
  if (!run.begin(TO_SCREEN)) return;
  while (!run.done()) {
    Band& d = b.detail;
    d.fill(kClient, TRA.CLIENT_LN.view());
    d.fillDigits(kDoc, TRA.DOC_NUMBER);
    d.fill(kProblem, TRA.PROBLEM.view());
    d.fillDate(kAssigned, TRA.DATE);
    d.fill(kProblem2, TRA.PROBLEM2.view());
    d.fillDate(kFixed, TRA.DATE_FIX);
    d.fill(kComment1, TRA.COMMENT1.view());
    d.fill(kComment2, TRA.COMMENT2.view());
    d.fill(kComment3, TRA.COMMENT3.view());
    d.fill(kComment4, TRA.COMMENT4.view());
    writer.print(d);
    run.fetchNext();
  }
  writer.print(b.closing);
  run.finish();
}

}  // namespace dw::report
