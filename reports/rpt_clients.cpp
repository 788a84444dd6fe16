// "Client List": one line per client in order of location, in 59-line pages
// without page numbers or form feeds.
#include "records/record_buffers.h"
#include "reports/procedures.h"
#include "reports/run/report_run.h"

namespace dw::report {
namespace {

// Numbered in the order each band adds its slots; the run fills the header's 8-wide date slot and
// 5-wide time slot.
enum HeaderSlot { kDate, kTime };
enum DetailSlot { kFirst, kLast, kLocation, kStation, kPhone };

struct Bands {
  Band header, detail, closing, footer;
  Bands() {
    header.slot(8).blanks(18).text("Administrator Customer List").blanks(21).slot(5).lf().lf().lf().lf().cr();
    header.blanks(11).text("Client Names").at(44).text("Location").at(61).text("Station").at(71).text("Phone");
    header.lf().cr();
    header.text(std::string(36, '-')).at(39).text(std::string(20, '-')).at(61).text(std::string(7, '-'));
    header.at(70).text(std::string(8, '-')).cr().lf().cr();

    // First name, last name, location, station and phone, 20, 15, 20, 4 and 8 wide.
    detail.slot(20).at(22).slot(15).at(39).slot(20).at(63).slot(4).at(70).slot(8).cr().lf().cr();

    closing.cr();
    footer.cr();
  }
};

}  // namespace

void CLIENTS() {
  static Bands b;
  // begin keeps a pointer to it and finish reads it, so it must outlive the run. Nonzero at that
  // point means the temporary file is shown and then deleted.
  static std::uint8_t TO_SCREEN = 0;
  ReportWriter writer(&b.header, &b.footer);
  // No selection and no range start: every client, in CLI_LOCATE_KEY order.
  ReportRun run(CLIENTS_FILE, CLI_LOCATE_KEY, writer, b.header, kDate, kTime);
  if (!run.begin(TO_SCREEN)) return;
  while (!run.done()) {
    b.detail.fill(kFirst, CLI.FIRST_NAME.view());
    b.detail.fill(kLast, CLI.CLIENT_LN.view());
    b.detail.fill(kLocation, CLI.LOCATION.view());
    b.detail.fill(kStation, CLI.MAIL_STATION.view());
    b.detail.fill(kPhone, CLI.PHONE.view());
    writer.print(b.detail);
    run.fetchNext();
  }
  writer.print(b.closing);
  run.finish();
}

}  // namespace dw::report
