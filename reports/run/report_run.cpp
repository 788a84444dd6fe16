#include "reports/run/report_run.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "common/chkerr.h"
#include "common/picture.h"
#include "common/runtime/field_window.h"
#include "common/screen.h"
#include "common/showcancel.h"
#include "platform/date.h"
#include "platform/error.h"
#include "platform/keys.h"
#include "platform/print_job.h"
#include "platform/textfile.h"
#include "reports/device/getdevice.h"
#include "reports/viewer/view.h"

namespace dw {
namespace {

const Layout& progressLayout() {
  static const Layout l = [] {
    Layout l;
    l.row = 25;
    l.col = 1;
    l.rows = 1;
    l.cols = 80;
    l.attr = 0x70;
    l.draws = {FillDraw{1, 1, 1, 80, ' ', 0x70}};
    l.slots = {SlotSpec{1, 1, 80, 0x70, Align::Centre}};
    return l;
  }();
  return l;
}

std::string countText(std::int64_t n) {
  std::string s = formatCount(n);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

}  // namespace

std::string temporaryReportName() {
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int> dist(100000, 999999);
  return "$T" + std::to_string(dist(gen)) + ".TMP";
}

ReportRun::ReportRun(DataFile& file, Key key, ReportWriter& writer, Band& header, int headerDateSlot,
                     int headerTimeSlot, Selection selection)
    : file_(file),
      key_(key),
      writer_(writer),
      header_(header),
      dateSlot_(headerDateSlot),
      timeSlot_(headerTimeSlot),
      selection_(std::move(selection)) {}

ReportRun::~ReportRun() = default;

void ReportRun::status(std::string_view text) {
  progress_->showSlot(1, text);
  screen().flush();
}

bool ReportRun::begin(std::uint8_t& TO_SCREEN) {
  toScreen_ = &TO_SCREEN;
  REPORT_STATUS = 2;
  GETDEVICE_(TO_SCREEN);
  if (REPORT_STATUS != 0) return false;
  if (TO_SCREEN) REPORT_DEVICE = temporaryReportName();

  progress_ = std::make_unique<FieldWindow>(progressLayout());
  status("");
  const std::int64_t count = file_.count();
  records_ = static_cast<std::int32_t>(count < 0 ? 0 : count);
  processed_ = 0;
  printed_ = 0;
  done_ = false;
  file_.clearBuffer(ClearTo::Low);
  status("Building Index");
  status("");

  // The destination is made (or, with the append marker, extended) before
  // anything is read, so even a run that finds nothing leaves its mark.
  writer_.open(REPORT_DEVICE.view(), false);
  writer_.write("\r");
  writer_.closeRaw();

  file_.setStart(key_);
  fetch();
  stampHeader();
  markerAdded_ = false;
  if (REPORT_DEVICE.view().front() != '+') {
    REPORT_DEVICE = "+" + REPORT_DEVICE.trimmed();
    markerAdded_ = true;
  }
  writer_.open(REPORT_DEVICE.view());
  return true;
}

void ReportRun::stampHeader() {
  const DateTime t = now();
  header_.fillDate(dateSlot_, dayNumber(t.year, t.month, t.day));
  header_.fillTime(timeSlot_, t);
}

bool ReportRun::userAborts() {
  if (!screen().keyWaiting()) return false;
  if (screen().readKey() == key::CtrlEsc) return true;
  status("[Ctrl-Esc] to abort.  Any other key to continue.");
  return screen().readKey() == key::CtrlEsc;
}

void ReportRun::fetch() {
  for (;;) {
    if (file_.eof()) {
      done_ = true;
      return;
    }
    file_.next();
    CHKERR();
    ++processed_;
    status(countText(records_) + " Records, " + countText(processed_) + " Processed, " + countText(printed_) +
           " Printed,  [Ctrl-Esc] to Abort");
    if (userAborts()) {
      done_ = true;
      return;
    }
    if (selection_ && !selection_()) continue;
    ++printed_;
    return;
  }
}

void ReportRun::fetchNext() {
  fetch();
  stampHeader();
}

void ReportRun::finish() {
  if (markerAdded_) REPORT_DEVICE = REPORT_DEVICE.trimmed().substr(1);
  writer_.close(REPORT_DEVICE.view());
  if (screen().keycode() == key::CtrlEsc) SHOWCANCEL_();
  if (*toScreen_) {
    const std::string name = REPORT_DEVICE.trimmed();
    VIEW_(name);
    if (std::remove(name.c_str()) == 0)
      clearError();
    else
      setError(codeForErrno(errno));
    CHKERR();
  }
  for (const PrintOutcome& o : flushPrinters()) {
    if (o.printed) continue;
    // The output is kept; the user has to know where.
    status("Not printed (" + o.why + "): report kept in " + o.spool + "  Press any key");
    screen().beep(150, 16);
    screen().readKey();
  }
  REPORT_STATUS = 0;
  progress_.reset();
}

}  // namespace dw
