#include "reports/export/csv_export.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/error.h"
#include "platform/output_file.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "reports/export/csv_text.h"
#include "reports/export/history_rows.h"

namespace dw {
namespace {

// Enough rows per write that a large file costs few system calls.
constexpr std::size_t kChunk = 256 * 1024;

// The fields that hold day numbers rather than plain numbers.
bool isDateField(std::string_view name) { return name == "DATE" || name == "DATE_FIX"; }

struct HeaderVisitor {
  std::vector<std::string>* row;
  template <class T>
  void operator()(std::string_view name, std::size_t, const T&) const {
    row->emplace_back(name);
  }
};

// A text cell as the options ask: kept from being read as a formula, or raw.
std::string textCell(std::string_view stored, bool raw) {
  std::string text = csv::textField(stored);
  return raw ? text : csv::spreadsheetSafe(std::move(text));
}

struct ValueVisitor {
  std::vector<std::string>* row;
  bool raw;
  void operator()(std::string_view name, std::size_t, const double& v) const {
    row->push_back(isDateField(name) ? csv::dateField(v) : csv::numberField(v));
  }
  template <std::size_t N>
  void operator()(std::string_view, std::size_t, const Str<N>& s) const {
    row->push_back(textCell(s.view(), raw));
  }
};

struct ExportFile {
  std::string_view name;
  DataFile& file;
  Key key;
  void (*header)(std::vector<std::string>&);
  void (*values)(std::vector<std::string>&, bool raw);  // from the record buffer
  // Instead of one row per record: the record's rows, appended to the chunk
  // (none to pass it over); false ends the walk.
  std::function<bool(std::string& chunk, bool raw)> rows = {};
  // Where the walk starts, from the record buffer (setBefore); unset: at
  // the start (or the end, newest first).
  std::function<void()> from = {};
};

template <class Rec>
void headerOf(std::vector<std::string>& row) {
  const Rec probe;
  Rec::visitFields(probe, HeaderVisitor{&row});
}

const ExportFile* exportFile(std::string_view name) {
  static const ExportFile files[] = {
      {"track", TRACK_FILE, TRA_SUPER_KEY,
       [](std::vector<std::string>& row) {
         headerOf<TrackRecord>(row);
         row.emplace_back("EXPAND");
       },
       [](std::vector<std::string>& row, bool raw) {
         TrackRecord::visitFields(TRA, ValueVisitor{&row, raw});
         row.push_back(textCell(TRA_MEMO.view(), raw));
       }},
      {"clients", CLIENTS_FILE, CLI_NAMES2, &headerOf<ClientRecord>,
       [](std::vector<std::string>& row, bool raw) { ClientRecord::visitFields(CLI, ValueVisitor{&row, raw}); }},
      {"trcodes", TRCODE_FILE, TRC_TRCODE_KEY, &headerOf<TrcodeRecord>,
       [](std::vector<std::string>& row, bool raw) { TrcodeRecord::visitFields(TRC, ValueVisitor{&row, raw}); }},
  };
  for (const ExportFile& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

void complain(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "deskprnt: %s: %s\n", what.c_str(), why.c_str());
}

std::string lastError() { return errorText() + " (" + std::to_string(errorCode()) + ")"; }

// A file written in place (a device, or the rare file that cannot be
// replaced whole) and then not finished: a regular file is removed so that
// no part of an export stands for the whole. Whatever a link leads to is
// left alone.
void discard(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

class ExportRun {
 public:
  ExportRun(const ExportFile& what, std::string output, const ExportOptions& options, RowFilter filter = {},
            bool newestFirst = false)
      : what_(what), output_(std::move(output)), options_(options), filter_(std::move(filter)), newestFirst_(newestFirst) {}

  int run() {
    DataFile& file = what_.file;
    if (!file.open()) {
      complain(file.shownName(), lastError());
      return 1;
    }
    const int rc = write();
    file.setReadAhead(false);
    file.close();
    return rc;
  }

 private:
  bool toStandardOutput() const { return output_ == "-"; }

  int write() {
    OutputOpen how;
    for (DataFile* f : {&TRACK_FILE, &CLIENTS_FILE, &TRCODE_FILE}) how.dataPaths.push_back(f->fileName());
    how.replace = true;
    how.pipes = true;
    how.refuseDatabases = true;
    const bool opened = toStandardOutput() ? out_.openStandardOutput() : out_.open(output_, how);
    if (!opened) {
      complain(toStandardOutput() ? "standard output" : output_, outputFailureSentence(out_.failure()));
      return 1;
    }
    std::string subject = output_, why;
    if (!copyRecords(subject, why)) {
      out_.abandon();
      return fail(subject, why);
    }
    if (!out_.close()) return fail(output_, outputFailureSentence(out_.failure()));
    return 0;
  }

  // False with the file the failure concerns (the data file or the output)
  // in `subject` and what went wrong in `why`.
  bool copyRecords(std::string& subject, std::string& why) {
    DataFile& file = what_.file;
    std::string chunk;
    std::vector<std::string> row;
    what_.header(row);
    csv::appendRow(chunk, row);
    // One pass over the whole file: batches of rows per search, all from one
    // snapshot, so stations saving meanwhile never make a record appear
    // twice or not at all.
    engine::Snapshot picture(file.engine());
    if (!picture.ok()) {
      subject = file.shownName();
      why = lastError();
      return false;
    }
    file.setReadAhead(true);
    bool placed = false;
    if (what_.from) {
      file.clearBuffer(ClearTo::Low);
      what_.from();
      placed = file.setBefore(what_.key);
    } else {
      placed = newestFirst_ ? file.setEnd(what_.key) : file.setStart(what_.key);
    }
    if (!placed) {
      subject = file.shownName();
      why = lastError();
      return false;
    }
    while (newestFirst_ ? file.previous(filter_) : file.next(filter_)) {
      if (what_.rows) {
        if (!what_.rows(chunk, options_.rawText)) break;
      } else {
        row.clear();
        what_.values(row, options_.rawText);
        csv::appendRow(chunk, row);
      }
      if (chunk.size() >= kChunk) {
        out_.write(chunk);
        chunk.clear();
        if (out_.failed()) {
          why = out_.failure();
          return false;
        }
      }
    }
    if (errorCode() != err::RecordNotAvailable && errorCode() != 0) {
      subject = file.shownName();
      why = lastError();
      return false;
    }
    out_.write(chunk);
    return true;
  }

  int fail(std::string subject, const std::string& why) {
    if (toStandardOutput()) {
      if (subject == output_) subject = "standard output";
      complain(subject, why + "; the export on standard output is incomplete");
    } else if (out_.keepsOlderOnFailure()) {
      complain(subject, why + "; the export was not written; " + output_ + " is left as it was");
    } else {
      complain(subject, why + "; the export in " + output_ + " is incomplete");
      discard(output_);
    }
    return 1;
  }

  const ExportFile& what_;
  std::string output_;
  ExportOptions options_;
  RowFilter filter_;
  bool newestFirst_;
  OutputFile out_;
};

}  // namespace

bool isExportName(std::string_view name) { return exportFile(name) != nullptr; }

int runCsvExport(std::string_view name, std::string_view output, const ExportOptions& options) {
  const ExportFile* what = exportFile(name);
  if (!what) {
    complain(std::string(name), "no such data file to export (track, clients or trcodes)");
    return 1;
  }
  return ExportRun(*what, std::string(output), options).run();
}

int runCsvExportMatching(std::string_view words, std::string_view output, const ExportOptions& options) {
  return ExportRun(*exportFile("track"), std::string(output), options, RowFilter().containing(words), true).run();
}

int runHistoryExport(const HistoryQuery& query, std::string_view output, const ExportOptions& options) {
  // Opening TRACK first gives a site from before the history its table.
  if (!TRACK_FILE.open()) {
    complain(TRACK_FILE.shownName(), lastError());
    return 1;
  }
  TRACK_FILE.close();
  // One assignment: its entries in commit order, those before the day
  // passed over. All of them: by time from the day on.
  const std::string since = query.since.empty() ? std::string() : query.since + " 00:00:00";
  ExportFile what{"history", HISTORY_FILE, query.doc ? HIS_DOC_KEY : HIS_STAMP_KEY,
                  [](std::vector<std::string>& row) { row = historyHeader(); }, nullptr};
  what.rows = [&](std::string& chunk, bool raw) {
    if (query.doc && HIS.STAMP.view() < std::string_view(since)) return true;
    appendHistoryRows(chunk, HIS, HIS_MEMO, raw);
    return true;
  };
  what.from = [&] {
    if (query.doc) {
      HIS.DOC_NUMBER = *query.doc;
    } else if (!since.empty()) {
      HIS.STAMP = since;
    }
  };
  RowFilter filter;
  if (query.doc) filter.equal(HisField::DOC_NUMBER, *query.doc);
  return ExportRun(what, std::string(output), options, filter).run();
}

}  // namespace dw
