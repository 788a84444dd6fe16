#pragma once
#include <chrono>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/record_file.h"
#include "platform/engine/settings.h"
#include "records/image_codec.h"
#include "records/keys.h"

// The data files as the procedures use them: each file works on its record
// buffer (TRA and TRA_MEMO, CLI, TRC). Reads fill the buffer, positioning by
// key value and adds and writes take it from there. Every operation sets the
// last error (dw::errorCode()/errorText()) and returns false on failure, so
// the caller tests it or calls CHKERR. The semantics of each operation and
// the codes are those of the engine (platform/engine/record_file.h):
//
//   open() create() rebuildKeys() close()
//   setStart(k) setEnd(k)                       before the first / after the last record
//   setBefore(k) setAfter(k)                    around the buffer's key value
//   setBefore(k, pos) setAfter(k, pos)          around the record (buffer's key value, pos)
//   next(filter) previous(filter)               read in key order; 33 at the ends
//   skip(n) eof() bof()
//   getByKey(k)                                 first record with the buffer's key value; 35
//   getByPosition(pos)                          35 if there is none
//   position() resetPosition() count()
//   countBefore(k)                              records whose key value is below the buffer's
//   setReadAhead(on)                            batched next/previous for long walks (reports)
//   hold() release() add() put() remove()
//
// A typical page fill of a list of open assignments:
//   RowFilter open = RowFilter().equal(TraField::FIXED, "NO");
//   TRA.clear(ClearTo::Low);
//   TRACK_FILE.setStart(TRA_SUPER_KEY);
//   while (rows < 15 && TRACK_FILE.next(open)) ...;   // 33 when none is left
//
// A report over the assignments from a date on, counting those before it
// as passed over:
//   TRA.clear(ClearTo::Low);
//   TRA.DATE = firstDate;
//   skipped = TRACK_FILE.countBefore(TRA_SUPER_KEY);
//   TRACK_FILE.setReadAhead(true);
//   TRACK_FILE.setBefore(TRA_SUPER_KEY);
//   while (!TRACK_FILE.eof() && TRACK_FILE.next()) ...;
//   TRACK_FILE.setReadAhead(false);
namespace dw {

using RecPos = engine::RecPos;  // a record's position in its file; 0 = none

// How long a file operation waits for another station's hold (the programs
// set 15 seconds at start-up).
inline void setFileWaitLimit(std::chrono::seconds limit) { engine::setWaitLimit(limit); }

// Equality conditions on fields of one file ("FIXED is NO"); text values
// compare blank-filled to the field's width, so trailing blanks never count.
class RowFilter {
 public:
  RowFilter& equal(TraField f, std::string_view text) { return add(FileId::Track, static_cast<int>(f), text); }
  RowFilter& equal(TraField f, double number) { return add(FileId::Track, static_cast<int>(f), number); }
  RowFilter& equal(CliField f, std::string_view text) { return add(FileId::Clients, static_cast<int>(f), text); }
  RowFilter& equal(TrcField f, std::string_view text) { return add(FileId::Trcode, static_cast<int>(f), text); }
  RowFilter& equal(HisField f, std::string_view text) { return add(FileId::History, static_cast<int>(f), text); }
  RowFilter& equal(HisField f, double number) { return add(FileId::History, static_cast<int>(f), number); }

  // Words the records must hold in their searched fields (TRACK: problem,
  // solution lines, explanation, customer, reassigned to).
  RowFilter& containing(std::string_view words) {
    conditions_.containing(words);
    return *this;
  }

  bool empty() const { return conditions_.empty(); }
  // The file all conditions belong to; false when they mix files.
  bool belongsTo(FileId file) const;
  const engine::RowFilter& conditions() const { return conditions_; }

 private:
  template <class V>
  RowFilter& add(FileId file, int field, V value) {
    files_.push_back(file);
    conditions_.equal(field, value);
    return *this;
  }
  std::vector<FileId> files_;
  engine::RowFilter conditions_;
};

class DataFile {
 public:
  // How the file reaches its record buffer.
  struct Binding {
    void (*save)(std::uint8_t* image);        // buffer -> image
    void (*load)(const std::uint8_t* image);  // image -> buffer
    void (*clear)(ClearTo to);                // the record buffer and the memo
    std::span<std::uint8_t> (*memo)();        // the memo buffer; nullptr: no memo
  };

  DataFile(FileId id, const engine::FileLayout& layout, Binding binding);

  FileId id() const { return id_; }
  const std::string& label() const { return file_.layout().label; }  // "TRACK"
  const std::string& fileName() const { return file_.layout().fileName; }
  // How messages name it: "TRACK.DAT", or "track in database desk".
  std::string shownName() const { return file_.shownName(); }
  engine::RecordFile& engine() { return file_; }

  bool open() { return file_.open(); }
  bool create() { return file_.create(); }
  bool rebuildKeys() { return file_.rebuildKeys(); }
  void close() { file_.close(); }
  bool isOpen() const { return file_.isOpen(); }

  // Every field (and the memo) to blanks and zeros, or the lowest or
  // highest value (the memo is blanked in every case).
  void clearBuffer(ClearTo to = ClearTo::Blank) { binding_.clear(to); }

  bool setStart(Key k);
  bool setEnd(Key k);
  bool setBefore(Key k);
  bool setBefore(Key k, engine::RecPos pos);
  bool setAfter(Key k);
  bool setAfter(Key k, engine::RecPos pos);
  // What a step reads into the buffer: the record and its memo, or the
  // record alone (a list's rows show no memo; a long memo is then never
  // read). The memo buffer is then blank, never another record's memo.
  enum class Reads { RecordAndMemo, RecordOnly };
  bool next(const RowFilter& filter = {}, Reads reads = Reads::RecordAndMemo);
  bool previous(const RowFilter& filter = {}, Reads reads = Reads::RecordAndMemo);
  int skip(int n) { return file_.skip(n); }
  bool eof() { return file_.eof(); }
  bool bof() { return file_.bof(); }

  bool getByKey(Key k);
  bool getByPosition(engine::RecPos pos);
  engine::RecPos position() const { return file_.position(); }
  void resetPosition() { file_.resetPosition(); }
  std::int64_t count() { return file_.count(); }
  // The records that pass a filter (the matches of a search); -1 on failure.
  std::int64_t count(const RowFilter& filter, std::int64_t upTo = std::numeric_limits<std::int64_t>::max()) {
    return checkFilter(filter) ? file_.count(filter.conditions(), upTo) : -1;
  }
  // The records whose key value for k is below the buffer's, counted
  // through the key's index without reading them; -1 on failure.
  std::int64_t countBefore(Key k);

  // Batched reading ahead for walks through records in key order (see the
  // engine for what such a walk sees); off after open(). firstRows is how
  // many records the first search of each walk reads (a list: its page).
  void setReadAhead(bool on, int firstRows = engine::read_ahead::kFirstRows) { file_.setReadAhead(on, firstRows); }
  bool readAhead() const { return file_.readAhead(); }
  // One picture of the file for a whole walk (the engine's snapshot).
  bool beginSnapshot() { return file_.beginSnapshot(); }
  bool endSnapshot() { return file_.endSnapshot(); }

  // The record buffer and its memo as bytes (the record image and the memo
  // buffer), and back: what a form keeps to see later whether the stored
  // record differs in any byte from the one it started from.
  struct BufferCopy {
    std::vector<std::uint8_t> record;
    std::vector<std::uint8_t> memo;
    bool operator==(const BufferCopy&) const = default;
  };
  BufferCopy copyBuffer();
  void restoreBuffer(const BufferCopy& copy);

  bool hold() { return file_.hold(); }
  bool release() { return file_.release(); }
  bool held() const { return file_.held(); }
  bool add();
  bool put();
  bool remove() { return file_.remove(); }

  // A hint for the lists (25 % of their key); see the engine.
  bool setKeyCache(Key k, int percent);

 private:
  bool checkKey(Key k);
  bool checkFilter(const RowFilter& f);
  bool step(bool forward, const RowFilter& filter, Reads reads);
  engine::RecordFile::Image image() { return {image_.data(), image_.size()}; }
  void save() { binding_.save(image_.data()); }
  void load() { binding_.load(image_.data()); }
  std::span<std::uint8_t> memo() const { return binding_.memo ? binding_.memo() : std::span<std::uint8_t>(); }

  FileId id_;
  Binding binding_;
  engine::RecordFile file_;
  std::vector<std::uint8_t> image_;
};

extern DataFile TRACK_FILE;    // TRACK.DAT, buffer TRA and memo TRA_MEMO
extern DataFile CLIENTS_FILE;  // CLIENTS.DAT, buffer CLI
extern DataFile TRCODE_FILE;   // TRCODE.DAT, buffer TRC
// The history of the assignments, kept inside TRACK.DAT (or beside track in
// the database), buffer HIS and memo HIS_MEMO. Read-only: every write is
// refused (5); the engine writes it with TRACK's own writes.
extern DataFile HISTORY_FILE;

// Closes the data files (the normal end of a program, and the tracking
// program while the report program runs).
void closeDataFiles();

}  // namespace dw
