#include "reports/run/report_run.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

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
#include "platform/unique_file.h"
#include "reports/device/getdevice.h"
#include "reports/viewer/view.h"

namespace dw {
namespace {

CommandLineRun* g_commandLine = nullptr;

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

void setCommandLineRun(CommandLineRun* run) { g_commandLine = run; }

std::string createTemporaryReport(std::string* why) { return createUniqueFile("$T", ".TMP", why); }

ReportRun::ReportRun(DataFile& file, Key key, ReportWriter& writer, Band& header, int headerDateSlot,
                     int headerTimeSlot, Selection selection, RangeStart rangeStart)
    : file_(file),
      key_(key),
      writer_(writer),
      header_(header),
      dateSlot_(headerDateSlot),
      timeSlot_(headerTimeSlot),
      selection_(std::move(selection)),
      rangeStart_(std::move(rangeStart)),
      commandLine_(g_commandLine) {}

ReportRun::~ReportRun() {
  if (file_.isOpen()) file_.setReadAhead(false);
  snapshot_.reset();
}

void ReportRun::status(std::string_view text) {
  if (!progress_) return;
  progress_->showSlot(1, text);
  shown_ = text;
  screen().flush();
}

bool ReportRun::chooseDestination(std::uint8_t& TO_SCREEN) {
  ReportWriter::Rules rules;
  if (commandLine_) {
    TO_SCREEN = 0;
    REPORT_DEVICE = commandLine_->output;
    device_ = commandLine_->output;
    rules.printerFallback = false;
    rules.standardOutput = commandLine_->standardOutput;
    rules.pipes = true;
    rules.refuseDatabases = true;
    commandLine_->reading = file_.fileName();
    writer_.setRules(rules);
    return true;
  }
  REPORT_STATUS = 2;
  GETDEVICE_(TO_SCREEN);
  if (REPORT_STATUS != 0) return false;
  if (TO_SCREEN) {
    std::string why;
    const std::string name = createTemporaryReport(&why);
    if (name.empty()) {
      // Nothing to show the report from: say so rather than print it elsewhere.
      FieldWindow line(progressLayout());
      line.showSlot(1, "No temporary file for the screen report: " + why + ".  Press any key");
      screen().beep(150, 16);
      screen().readKey();
      return false;
    }
    REPORT_DEVICE = name;
    rules.ownFile = true;
  }
  device_ = REPORT_DEVICE.trimmed();
  writer_.setRules(rules);
  return true;
}

bool ReportRun::begin(std::uint8_t& TO_SCREEN) {
  toScreen_ = &TO_SCREEN;
  if (!chooseDestination(TO_SCREEN)) return false;

  if (!commandLine_) progress_ = std::make_unique<FieldWindow>(progressLayout());
  status("");
  // The count, the records passed over and every record read come from one
  // picture of the file, so a record a station moves meanwhile is printed
  // once, as it was.
  snapshot_ = std::make_unique<engine::Snapshot>(file_.engine());
  if (!snapshot_->ok()) CHKERR();
  processed_ = 0;
  printed_ = 0;
  done_ = false;
  printedAtRead_ = -1;
  nextTick_ = {};
  file_.clearBuffer(ClearTo::Low);
  status("Building Index");
  status("");

  // The output is opened (or, with the append marker, extended) before
  // anything is read, and kept open for the whole run: a file takes the
  // report only once it is whole (ReportWriter::open).
  writer_.start();
  writer_.open(device_, false);
  writer_.write("\r");
  if (commandLine_) commandLine_->olderKept = writer_.keepsOlderOnFailure();
  if (commandLine_ && !writer_.failure().empty()) {
    // Nothing to write to: the report does not run.
    commandLine_->failure = writer_.failure();
    commandLine_->failedTarget = writer_.failedTarget();
    REPORT_STATUS = 0;
    return false;
  }

  // A long walk in key order: records come in batches, not one search each.
  // The walk is set up before the counts are asked: an engine on a database
  // server reads its first batch along with them.
  file_.setReadAhead(true);
  if (rangeStart_) {
    // Reading starts at the first key value the selection can take; the
    // records before it are counted, not read, so the figures stay the same.
    rangeStart_();
    file_.setBefore(key_);
    const std::int64_t before = file_.countBefore(key_);
    CHKERR();
    processed_ = static_cast<std::int32_t>(before);
  } else {
    file_.setStart(key_);
  }
  const std::int64_t count = file_.count();
  records_ = static_cast<std::int32_t>(count < 0 ? 0 : count);
  fetch();
  stampHeader();
  markerAdded_ = false;
  if (device_.empty() || device_.front() != '+') {
    device_ = "+" + device_;
    REPORT_DEVICE = "+" + REPORT_DEVICE.trimmed();
    markerAdded_ = true;
  }
  writer_.startFirstPage();
  if (commandLine_) commandLine_->started = true;
  return true;
}

void ReportRun::stampHeader() {
  const DateTime t = now();
  header_.fillDate(dateSlot_, dayNumber(t.year, t.month, t.day));
  header_.fillTime(timeSlot_, t);
}

bool ReportRun::tickDue() {
  const auto t = std::chrono::steady_clock::now();
  if (t < nextTick_) return false;
  nextTick_ = t + kTick;
  return true;
}

void ReportRun::showProgress() {
  std::string text = countText(records_) + " Records, " + countText(processed_) + " Processed, " +
                     countText(printedAtRead_ < 0 ? printed_ : printedAtRead_) + " Printed,  [Ctrl-Esc] to Abort";
  if (text != shown_) status(text);
}

bool ReportRun::userAborts() {
  if (!screen().keyWaiting()) return false;
  if (screen().readKey() == key::CtrlEsc) return true;
  status("[Ctrl-Esc] to abort.  Any other key to continue.");
  const bool abort = screen().readKey() == key::CtrlEsc;
  shown_.clear();
  return abort;
}

void ReportRun::fetch() {
  for (;;) {
    if (file_.eof()) {
      done_ = true;
      break;
    }
    file_.next();
    CHKERR();
    ++processed_;
    printedAtRead_ = printed_;
    // The progress line and the keyboard are looked at a few times a second,
    // not for every record: the printed count shown is the one before this
    // record is counted, as the line has always shown it.
    if (progress_ && tickDue()) {
      showProgress();
      if (userAborts()) {
        done_ = true;
        return;
      }
    }
    if (selection_ && !selection_()) continue;
    ++printed_;
    return;
  }
  // The final figures, as the last record read left them.
  // Records counted without being read count too.
  if (progress_ && processed_ > 0) showProgress();
}

void ReportRun::fetchNext() {
  fetch();
  stampHeader();
}

void ReportRun::tellIncomplete() {
  std::string text = "Report to " + writer_.failedTarget() + " incomplete: " + writer_.failure() + ".  Press any key";
  status(text);
  screen().beep(150, 16);
  screen().readKey();
}

void ReportRun::finish() {
  if (markerAdded_) {
    device_.erase(0, 1);
    REPORT_DEVICE = REPORT_DEVICE.trimmed().substr(1);
  }
  writer_.close(device_);
  file_.setReadAhead(false);
  snapshot_.reset();
  if (commandLine_) {
    commandLine_->failure = writer_.failure();
    commandLine_->failedTarget = writer_.failedTarget();
    commandLine_->olderKept = writer_.keepsOlderOnFailure();
    REPORT_STATUS = 0;
    return;
  }
  const bool complete = writer_.failure().empty();
  if (screen().keycode() == key::CtrlEsc && complete) {
    // The banner goes where the report went: the file without the append
    // marker, or the spool that stood in for a name the report could not use.
    const MessageText typed = REPORT_DEVICE;
    REPORT_DEVICE = writer_.target();
    SHOWCANCEL_();
    REPORT_DEVICE = typed;
  }
  if (!complete) tellIncomplete();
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
