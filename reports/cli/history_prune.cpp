/*
 * Removes history entries older than a number of days. The count comes from the argument or else
 * from the DESK_HISTORY_DAYS setting, read through historyDays. runHistoryPrune opens TRACK
 * briefly, then opens the history for writing and works out a cutoff stamp. Inside one batch it
 * walks the entries in STAMP key order, removing each one until it meets the first that is not
 * older than the cutoff, then commits. Any failure closes the file and is reported through failed.
 */
#include "reports/cli/history_prune.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/engine/record_file.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "records/data_file.h"
#include "records/file_layouts.h"
#include "records/history_record.h"
#include "records/keys.h"

namespace dw {
namespace {

int failed(const std::string& what) {
  std::fprintf(stderr, "deskprnt: %s: %s (%d); no history entry was removed\n", what.c_str(), errorText().c_str(),
               errorCode());
  return 1;
}

// The local time `days` days ago, as the entries' STAMP writes it.
std::string stampDaysAgo(int days) {
  // Whole days of 86400 seconds are taken off the current time, so days = 30 goes back exactly
  // 30×24 hours.
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 24 * 60 * 60;
  std::tm local{};
  ::localtime_r(&then, &local);
  char text[32] = {};
  // The same fixed-width, zero-padded layout as STAMP, so comparing the two as text puts them in
  // time order.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::optional<int> historyDays(const std::string& text) {
  // At most six digits keeps n at or below 999999, so the sum below cannot overflow an int; "30"
  // gives 30, and "0" is rejected further down.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

int runHistoryPrune(std::optional<int> days) {
  if (!days) {
    const char* setting = std::getenv(kHistoryDaysVariable);
    if (!setting || !*setting) {
      std::printf("The history is kept for ever (%s is not set); nothing was removed.\n", kHistoryDaysVariable);
      return 0;
    }
    days = historyDays(setting);
    if (!days) {
      std::fprintf(stderr, "deskprnt: %s=%s is not a number of days (1 or more)\n", kHistoryDaysVariable, setting);
      return 1;
    }
  }
  engine::setWaitLimit(std::chrono::seconds(15));
  // Opening TRACK first gives a site from before the history its table.
  if (!TRACK_FILE.open()) return failed(TRACK_FILE.shownName());
  TRACK_FILE.close();

  engine::RecordFile history(historyLayout());
  history.allowWrites();  // the one program that removes entries
  if (!history.open()) return failed(history.shownName());
  const std::string cutoff = stampDaysAgo(*days);
  HistoryRecord::Image image{};
  HistoryRecord entry;
  std::int64_t removed = 0;
  bool ok = history.beginBatch() && history.setStart(HIS_STAMP_KEY.index);
  while (ok && history.next(image, {})) {
    entry.decode(image);
    // Entries come oldest first, so the first one at or after the cutoff ends the removals.
    if (entry.STAMP.view() >= std::string_view(cutoff)) break;
    ok = history.remove();
    ++removed;
  }
  // RecordNotAvailable from next means the walk ran off the end, which is a normal finish; any
  // other code is a failure.
  if (ok && errorCode() != 0 && errorCode() != err::RecordNotAvailable) ok = false;
  if (!ok || !history.commitBatch()) {
    // The error is captured before close and put back afterwards, so failed reports the error from
    // the walk or the commit, not what close leaves.
    const int code = errorCode();
    const std::string text = errorText();
    history.close();
    setError(code, text);
    return failed(history.shownName());
  }
  history.close();
  std::printf("%lld history entries older than %d days (before %s) removed.\n", static_cast<long long>(removed), *days,
              cutoff.c_str());
  return 0;
}

}  // namespace dw
