// "Time Totals": one line per recent assignment by assigned date, with a
// sub-total of the time after each date and a grand total at the end.
#include "common/chkerr.h"
#include "platform/date.h"
#include "records/record_buffers.h"
#include "reports/procedures.h"
#include "reports/run/report_run.h"

namespace dw::report {
namespace {

enum HeaderSlot { kDate, kTime };
enum DetailSlot { kAssigned, kPriority, kDoc, kTrCode, kClient, kTotalTime };
constexpr int kTotal = 0;  // the one slot of the Sub Total and Grand Total bands
constexpr int kFooterPage = 0;

struct Bands {
  Band header, groupStart, detail, subTotal, grandTotal, footer;
  Bands() {
    header.slot(8).blanks(17).text("Assignments in Order of Priority").blanks(16).slot(5).lf().lf().lf().cr();
    header.at(2).text("Assigned").at(13).text("Priority").at(23).text("DOC").at(30).text("TR Code");
    header.at(44).text("Client").at(57).text("Total Time").lf().cr();
    header.at(2).text("--------").at(13).text("--------").at(23).text("----").at(30).text("-------");
    header.at(40).text(std::string(15, '-')).at(57).text(std::string(10, '-')).cr().lf().cr();

    groupStart.cr();

    detail.at(2).slot(8).at(15).slot(2).at(23).slot(4).at(30).slot(3).at(40).slot(15).at(60).slot(3);
    detail.cr().lf().cr();

    subTotal.blanks(56).text(std::string(10, '-')).lf().cr();
    subTotal.blanks(45).text("Sub Total:").blanks(4).slot(4).cr().lf().lf().cr();

    grandTotal.blanks(56).text(std::string(10, '-')).lf().cr();
    grandTotal.blanks(43).text("Grand Total:").blanks(4).slot(4).cr().lf().lf().lf().cr();

    footer.lf().cr().blanks(37).text("PAGE").blanks(1).slot(3).cr().lf().cr().ff().cr();
  }
};

// A total lives in its printed slot. Once it has overflowed into asterisks it
// stays there: the times only add up.
void addToTotal(Band& band, double time) {
  double total = 0;
  if (band.digitsValue(kTotal, total)) band.fillDigits(kTotal, total + time);
}

}  // namespace

void TIME_TAKEN() {
  static Bands b;
  static std::uint8_t TO_SCREEN = 0;
  static double groupDate = 0;
  static RecPos lastPrinted = 0;
  ReportWriter writer(&b.header, &b.footer, kFooterPage);
  const double since = todayDayNumber() - 14;
  ReportRun run(TRACK_FILE, TRA_SUPER_KEY, writer, b.header, kDate, kTime, [since] { return TRA.DATE > since; },
                [since] { TRA.DATE = since; });
  b.grandTotal.fillDigits(kTotal, 0);
  lastPrinted = 0;
  if (!run.begin(TO_SCREEN)) return;

  auto startGroup = [&] {
    b.subTotal.fillDigits(kTotal, 0);
    writer.print(b.groupStart);
    groupDate = TRA.DATE;
  };
  auto endGroup = [&] {
    // Nothing printed means nothing to put back in the buffer, and an empty
    // file has no record to step back to.
    if (lastPrinted == 0) {
      writer.print(b.subTotal);
      return;
    }
    TRACK_FILE.getByPosition(lastPrinted);
    writer.print(b.subTotal);
    TRACK_FILE.skip(-1);
    TRACK_FILE.next();
    CHKERR();
  };

  startGroup();
  while (!run.done()) {
    lastPrinted = TRACK_FILE.position();
    b.detail.fillDate(kAssigned, TRA.DATE);
    b.detail.fillDigits(kPriority, TRA.PRIORITY);
    b.detail.fillDigits(kDoc, TRA.DOC_NUMBER);
    b.detail.fillDigits(kTrCode, TRA.TR_CODE);
    b.detail.fill(kClient, TRA.CLIENT_LN.view());
    b.detail.fillDigits(kTotalTime, TRA.TOTAL_TIME);
    writer.print(b.detail);
    addToTotal(b.subTotal, TRA.TOTAL_TIME);
    addToTotal(b.grandTotal, TRA.TOTAL_TIME);
    run.fetchNext();
    if (!run.done() && TRA.DATE != groupDate) {
      endGroup();
      startGroup();
    }
  }
  endGroup();
  writer.print(b.grandTotal);
  run.finish();
}

}  // namespace dw::report
