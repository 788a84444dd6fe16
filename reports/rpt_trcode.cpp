// "Report TR Codes": the trouble codes and their descriptions in code order.
#include "records/record_buffers.h"
#include "reports/procedures.h"
#include "reports/run/report_run.h"

namespace dw::report {
namespace {

enum HeaderSlot { kDate, kTime };
enum DetailSlot { kCode, kDescription };
constexpr int kFooterPage = 0;

struct Bands {
  Band header, detail, closing, footer;
  Bands() {
    header.slot(8).blanks(19).text("TR Code / TR Descriptions").blanks(21).slot(5).lf().lf().lf().lf().cr();
    header.text("TR Code").at(19).text("TR Description").lf().cr();
    header.text(std::string(7, '-')).at(12).text(std::string(30, '-')).cr().lf().cr();

    // 3 + 8 = 11, so the description starts in column 12, under the 30 dashes the header puts
    // at(12).
    detail.slot(3).blanks(8).slot(30).cr().lf().cr();

    closing.cr();

    footer.lf().cr().blanks(36).text("PAGE").blanks(1).slot(3).cr().lf().cr().ff().cr();
  }
};

}  // namespace

void RPT_TRCODE() {
  static Bands b;
  static std::uint8_t TO_SCREEN = 0;
  ReportWriter writer(&b.header, &b.footer, kFooterPage);
  // No selection and no range start: every code, in TRC_TRCODE_KEY order.
  ReportRun run(TRCODE_FILE, TRC_TRCODE_KEY, writer, b.header, kDate, kTime);
  if (!run.begin(TO_SCREEN)) return;
  while (!run.done()) {
    // The code is filled as stored text, not through fillDigits.
    b.detail.fill(kCode, TRC.TRCODE.view());
    b.detail.fill(kDescription, TRC.TRDESCRIBE.view());
    writer.print(b.detail);
    run.fetchNext();
  }
  // Printed after the last record even when none was found; finish then closes the output with the
  // last footer.
  writer.print(b.closing);
  run.finish();
}

}  // namespace dw::report
