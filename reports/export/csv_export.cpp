#include "reports/export/csv_export.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/error.h"
#include "platform/output_file.h"
#include "records/data_file.h"
#include "records/record_buffers.h"
#include "reports/export/csv_text.h"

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

struct ValueVisitor {
  std::vector<std::string>* row;
  void operator()(std::string_view name, std::size_t, const double& v) const {
    row->push_back(isDateField(name) ? csv::dateField(v) : csv::numberField(v));
  }
  template <std::size_t N>
  void operator()(std::string_view, std::size_t, const Str<N>& s) const {
    row->push_back(csv::textField(s.view()));
  }
};

struct ExportFile {
  std::string_view name;
  DataFile& file;
  Key key;
  void (*header)(std::vector<std::string>&);
  void (*values)(std::vector<std::string>&);  // from the record buffer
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
       [](std::vector<std::string>& row) {
         TrackRecord::visitFields(TRA, ValueVisitor{&row});
         row.push_back(csv::textField(TRA_MEMO.view()));
       }},
      {"clients", CLIENTS_FILE, CLI_NAMES2, &headerOf<ClientRecord>,
       [](std::vector<std::string>& row) { ClientRecord::visitFields(CLI, ValueVisitor{&row}); }},
      {"trcodes", TRCODE_FILE, TRC_TRCODE_KEY, &headerOf<TrcodeRecord>,
       [](std::vector<std::string>& row) { TrcodeRecord::visitFields(TRC, ValueVisitor{&row}); }},
  };
  for (const ExportFile& f : files)
    if (f.name == name) return &f;
  return nullptr;
}

void complain(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "deskprnt: %s: %s\n", what.c_str(), why.c_str());
}

// Why an output was refused, as a user reads it.
std::string refusal(const std::string& why) {
  if (why == "A DATA FILE") return "it is a data file or one of the files the data files keep beside them";
  if (why == "NOT A FILE") return "it is not a file (a directory or a pipe?)";
  return why;
}

std::string lastError() { return errorText() + " (" + std::to_string(errorCode()) + ")"; }

// A file this run created or emptied and then could not finish: a regular
// file is removed so that no part of an export stands for the whole. Devices
// and whatever a link leads to are left alone.
void discard(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

class ExportRun {
 public:
  ExportRun(const ExportFile& what, std::string output, RowFilter filter = {}, bool newestFirst = false)
      : what_(what), output_(std::move(output)), filter_(std::move(filter)), newestFirst_(newestFirst) {}

  int run() {
    DataFile& file = what_.file;
    if (!file.open()) {
      complain(file.fileName(), lastError());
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
    const bool opened = toStandardOutput() ? out_.openStandardOutput() : out_.open(output_, how);
    if (!opened) {
      complain(toStandardOutput() ? "standard output" : output_, refusal(out_.failure()));
      return 1;
    }
    std::string why;
    if (!copyRecords(why)) {
      out_.close();
      return fail(why);
    }
    if (!out_.close()) return fail(out_.failure());
    return 0;
  }

  bool copyRecords(std::string& why) {
    DataFile& file = what_.file;
    std::string chunk;
    std::vector<std::string> row;
    what_.header(row);
    csv::appendRow(chunk, row);
    // One pass over the whole file: batches of rows per search.
    file.setReadAhead(true);
    if (!(newestFirst_ ? file.setEnd(what_.key) : file.setStart(what_.key))) {
      why = file.fileName() + ": " + lastError();
      return false;
    }
    while (newestFirst_ ? file.previous(filter_) : file.next(filter_)) {
      row.clear();
      what_.values(row);
      csv::appendRow(chunk, row);
      if (chunk.size() >= kChunk) {
        out_.write(chunk);
        chunk.clear();
        if (out_.failed()) {
          why = out_.failure();
          return false;
        }
      }
    }
    if (errorCode() != err::RecordNotAvailable) {
      why = file.fileName() + ": " + lastError();
      return false;
    }
    out_.write(chunk);
    return true;
  }

  int fail(const std::string& why) {
    complain(toStandardOutput() ? "standard output" : output_, why + "; the export is incomplete");
    if (!toStandardOutput()) discard(output_);
    return 1;
  }

  const ExportFile& what_;
  std::string output_;
  RowFilter filter_;
  bool newestFirst_;
  OutputFile out_;
};

}  // namespace

bool isExportName(std::string_view name) { return exportFile(name) != nullptr; }

int runCsvExport(std::string_view name, std::string_view output) {
  const ExportFile* what = exportFile(name);
  if (!what) {
    complain(std::string(name), "no such data file to export (track, clients or trcodes)");
    return 1;
  }
  return ExportRun(*what, std::string(output)).run();
}

int runCsvExportMatching(std::string_view words, std::string_view output) {
  return ExportRun(*exportFile("track"), std::string(output), RowFilter().containing(words), true).run();
}

}  // namespace dw
