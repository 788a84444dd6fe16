#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/layout.h"
#include "platform/engine/read_ahead_sizes.h"

// The record engine: one data file, used by several processes at once. It
// works on record images (the exact bytes of a record buffer) and on a memo
// buffer; the records layer turns images into the typed record buffers of
// the programs.
//
// Two engines keep the files behind this one contract (engine_choice.h):
// SQLite files in the current directory (sqlite/sqlite_record_store.h:
// stations on the host that holds the directory), or tables in a PostgreSQL
// database named by DESK_DATABASE (pg/pg_record_store.h: stations on any
// machine; its own codes for a server that is away are listed there). What
// follows holds for both unless it names one.
//
// Every operation sets the last error (platform/error.h): 0 on success,
// otherwise a code of the error table. Operations that can fail return
// false on failure. Codes the engine gives:
//    2 FILE NOT FOUND            open: no such data file
//    4 TOO MANY OPEN FILES, 5 ACCESS DENIED, 3 PATH NOT FOUND: the host refused
//   27 DATA FILE DOES NOT MATCH PROGRAM  open: an SQLite database (a table)
//                                that is not one of our files for this layout
//   36 INVALID DATA FILE         open: not an SQLite database at all; any
//                                operation: the database is damaged
//   46 KEY FILE MUST BE REBUILT  open: an index of a key is missing or not
//                                the one we create (rebuildKeys() repairs it)
//   51 FILE ALREADY OPEN         open on an open file
//   37 FILE NOT OPEN             any record operation on a closed file
//   56 KEY AND FILE MISMATCH     a key number this file does not have
//   47 INVALID RECORD DECLARATION  an image of the wrong size
//   33 RECORD NOT AVAILABLE      next/previous past the end/start, or no
//                                sequence set; put/remove with no current record
//   35 RECORD NOT FOUND          getByKey/getByPosition found nothing;
//                                put/remove: another process deleted it
//   13 INVALID DATA              a REAL that is not a number (NaN)
//   40 CREATES DUPLICATE KEY     add/put refused by a unique index; our keys
//                                are never unique, so only an index added to
//                                the file by hand can cause it
//   43 RECORD IS ALREADY HELD    hold: another process kept its hold past the wait limit
//   32 FILE IS ALREADY LOCKED    a write or read waited past the wait limit;
//                                open/create: a move was replacing the site
//                                (deskmove) past the wait limit
//   14 with "DISK FULL" / "DISK I/O ERROR", 8 INSUFFICIENT MEMORY
//
// Files. Opening never reads the whole file: it checks the first bytes (of
// an SQLite file), the schema and a tiny identity table, so it takes the
// same time for ten records as for a million. A file that is not ours is never written, converted or
// recovered: it stays byte for byte as it was.
//
// Record positions are the table's row ids (identity column): 1, 2, 3, ...
// in the order of adding, never reused after a deletion, stable while the
// record lives.
//
// The sequence. Each file has one sequential cursor in the order of one key
// (key components, then record position, so equal key values keep the order
// in which they were added). The cursor is a point BETWEEN records:
//   next()      reads the first record after the point, and the point moves
//               just after that record;
//   previous()  reads the last record before the point, and the point moves
//               just before it.
// So next() then previous() read the same record twice. The point is set by
//   setStart(key)                       before the first record
//   setEnd(key)                         after the last record
//   setBefore(key, image)               before the first record whose key
//                                       value is >= the image's key value
//   setBefore(key, image, pos)          before the record (value, pos), or where
//                                       it would be: next() reads that very
//                                       record if it still exists
//   setAfter(key, image)                after the last record with that value
//   setAfter(key, image, pos)           just after the record (value, pos)
// and moved without reading by skip(n) (n records forward, or back for n < 0,
// stopping at the ends without error). Examples:
//   - a page of rows after the last row (value v, position p):
//       setAfter(k, v, p); next() ...
//   - the rows before the first row:   setBefore(k, v, p); previous() ...
//   - record R with up to three records above it:
//       setBefore(k, R, pos); skip(-3); next() ... (R-3, R-2, R-1, R, ...)
//   - a report stepping back one record to re-read the next one:
//       after next() read R: skip(-1); next() reads R again.
// The point is a key value plus a position, not a held row: records that
// other processes add or delete meanwhile are seen or skipped correctly, and
// every step is one indexed search (no step ever rescans the file).
// getByKey/getByPosition/add/put/remove do not move the point.
//
// Row filters. next() and previous() take an optional filter: equality of
// some fields with given values ("FIXED equals NO"), and words that must
// occur in the file's searched fields (a search, answered from the file's
// search index, which the engine keeps in the same transaction as every
// write). The condition is part of
// the query, so records that fail it are never read into the program; with
// an index for that filter and key (FilteredIndexDesc) only the matching
// records are touched at all.
//
// Read-ahead. With setReadAhead(true), next() and previous() read the
// records beyond the point in batches (64 rows first, or the number asked
// for, then twice as many each time up to 4096; inside a snapshot on the
// database server, where every batch costs a round trip, 4096 first and
// then doubling up to 65536 rows or 8 MB), each batch by one search
// in one read transaction, and hand them out one at a time: a long walk in
// key order costs a search per batch instead of one per record. It is off
// after open(). The lists turn it on for a page's worth while they fill a
// page (one search on a database server instead of one per row) and off
// again, so a page is what the file held at one moment and every later key
// sees the file as it is then.
// What a read-ahead sequence sees:
//   - A batch is a snapshot of the records that followed the point at the
//     moment it was read. A record that another process adds within the
//     stretch of the key a batch covers after that moment is not seen; one
//     it deletes or changes there is still handed out as it was. The next
//     batch starts just after the last record handed out, as a plain step
//     would, so a record that stays in place throughout a walk is read
//     exactly once, in key order, and records added beyond the batches read
//     so far are seen.
//   - The point stays exact: it is always just after (next) or just before
//     (previous) the last record handed out, so position(), eof(), bof(),
//     skip() and the set...() calls mean what they mean without read-ahead.
//   - Positioning (set...(), skip()), a write of this process (add, put,
//     remove), hold(), release(), a bulk load, a change of direction or of
//     filter, and turning read-ahead off drop the rest of the batch: the next
//     step searches afresh from the point and sees the file as it is then.
//     On the database server a short skip back (up to 64 records) reads, in
//     its own search, the records it passes and a batch beyond them, with
//     the filter of the last step: the steps forward after it hand those
//     out as the file was at the skip (a step of another direction, filter
//     or memo searches afresh).
//     Direct reads (getByKey, getByPosition) leave the batch alone, and so
//     may a skip of one record back over the record just handed out (the
//     report's re-read: skip(-1); next()): the next step then hands that
//     record out again as the batch holds it.
//   - eof() after next() (bof() after previous()) answers from the batch
//     while records are left in it, without a search; once it is used up,
//     the test reads the next batch, which the following step hands out.
//     Inside a snapshot on the database server the test reads the first
//     batch too, and a direct read of a record the batch holds is answered
//     from it (the picture is the same).
//
// One picture. Read-ahead alone gives each batch its own moment, so a walk
// over a file that other processes change meanwhile can meet a record twice
// (moved past the point) or never (moved before it). An export, a report or
// a copy of a whole file reads it from one snapshot instead:
//   beginSnapshot()  opens one read transaction, kept until endSnapshot()
//                    (or close()): every read of this handle (steps and
//                    their batches, skips, direct reads, count(),
//                    countBefore()) sees the file as it was at that moment,
//                    so a walk meets every record that existed then exactly
//                    once, each in one version, and nothing added later.
//   endSnapshot()    ends it; later reads see the file as it is.
// On SQLite it is one read transaction of the WAL: writers go on meanwhile
// and never wait for it (the WAL only grows until it ends). On the database
// server it is a REPEATABLE READ READ ONLY transaction. Other processes'
// writes are never held up. While a snapshot is open this handle is for
// reading only: hold(), add(), put(), remove(), removeAll(), beginBatch()
// and rebuildKeys() are refused with 5 ACCESS DENIED, and a snapshot is not
// begun inside a hold or batch (5). A read that fails inside a snapshot on
// the server ends it with its transaction; a lost connection ends it with
// 14 "DATABASE CONNECTION LOST" (never a silent new picture). The scoped
// form:
//   { engine::Snapshot one(file); if (!one.ok()) ...; walk ...; }
// Each handle has its own snapshot: two files are two moments.
//
// Counting before a value. countBefore(key, image) counts the records whose
// key value is below the image's (record positions play no part) through
// the key's index, without reading any record: the count of the file less
// the records at or after the value, in one read transaction. A walk that
// starts at a value can so account for the records before it; the work of
// the count follows the records at or after the value, which that walk
// reads anyway.
//
// Holding. hold() marks the file's current record as held by this process:
// it starts a write transaction, waiting up to the wait limit for another
// process's hold to end (43 after that). Everything until the next add, put,
// remove or release() is one transaction: re-reading the record, comparing
// it and writing it back cannot interleave with another process's write.
// add/put/remove end the hold (commit); release() ends it without writing.
// Without a hold, each add/put/remove is a transaction of its own. A process
// that dies releases its hold at once; its unfinished writes vanish. On
// SQLite the hold covers the whole file; on the database server it is a row
// lock on the current record and on every record read while holding, so
// stations changing different records never wait for each other.
//
// Durability: on SQLite, WAL journal, synchronous=FULL: a write that
// returned survives a crash of the process and of the machine; on the
// database server, a write that returned is committed.
namespace dw::engine {

class RecordStore;

using RecPos = std::int32_t;  // 0 = no record

// Equality conditions on fields, all of which a record must meet.
class RowFilter {
 public:
  struct Condition {
    int field;
    double number = 0;  // REAL fields
    std::string text;   // STRING fields: compared blank-filled to the field width
    bool operator==(const Condition&) const = default;
  };
  RowFilter& equal(int field, std::string_view text) {
    conditions_.push_back({field, 0, std::string(text)});
    return *this;
  }
  RowFilter& equal(int field, double number) {
    conditions_.push_back({field, number, {}});
    return *this;
  }
  // Words that must all occur in the file's searched fields (search_words.h).
  RowFilter& containing(std::string_view words) {
    words_ = std::string(words);
    return *this;
  }
  bool empty() const { return conditions_.empty() && words_.empty(); }
  const std::vector<Condition>& conditions() const { return conditions_; }
  const std::string& words() const { return words_; }
  bool operator==(const RowFilter&) const = default;

 private:
  std::vector<Condition> conditions_;
  std::string words_;
};

class RecordFile {
 public:
  using Image = std::span<std::uint8_t>;
  using ImageView = std::span<const std::uint8_t>;
  using Memo = std::span<std::uint8_t>;  // empty: the memo is not read
  using MemoView = std::span<const std::uint8_t>;

  // The file is the layout's file name in the current directory at the time
  // of open(), or the path given; on the engine that DESK_DATABASE names
  // when the file is opened, created or rebuilt.
  explicit RecordFile(const FileLayout& layout);
  RecordFile(const FileLayout& layout, std::string path);
  // This very engine's file, whatever the setting (tools that move data).
  explicit RecordFile(std::unique_ptr<RecordStore> store);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const FileLayout& layout() const;
  const std::string& path() const;
  // How messages name the file ("TRACK.DAT", "track in database desk").
  std::string shownName() const;
  // The data file is the file at path() with its companions
  // (engine_files.h); false on the database server, where there is none.
  bool onDisk() const;

  // Life cycle.
  bool open();         // shared, for reading and writing
  bool create();       // a new empty file; never replaces an existing file
                       // (if one appeared meanwhile, it is left alone: success)
  bool rebuildKeys();  // drops and recreates every index of the file, open or not
  void close();        // rolls back an unfinished hold; closing a closed file is no error
  bool isOpen() const;

  // The sequence (see above).
  bool setStart(int key);
  bool setEnd(int key);
  bool setBefore(int key, ImageView image);
  bool setBefore(int key, ImageView image, RecPos pos);
  bool setAfter(int key, ImageView image);
  bool setAfter(int key, ImageView image, RecPos pos);
  bool next(Image record, Memo memo, const RowFilter& filter = {});
  bool previous(Image record, Memo memo, const RowFilter& filter = {});
  // Moves the point over up to |n| records; returns how many it passed.
  // Reaching an end is not an error.
  int skip(int n);
  // No record after / before the point (a sequence not set counts as both).
  bool eof();
  bool bof();
  // Batched reading for walks in key order (see above); the first batch of
  // each run reads firstRows records.
  void setReadAhead(bool on, int firstRows = read_ahead::kFirstRows);
  bool readAhead() const;
  // Records whose key value is below the image's; -1 on failure.
  std::int64_t countBefore(int key, ImageView image);

  // One picture of the file for a whole walk (see above).
  bool beginSnapshot();
  bool endSnapshot();  // ending none is no error
  bool inSnapshot() const;

  // Direct reads; they set the current record (none when nothing is found)
  // but leave the point alone.
  bool getByKey(int key, ImageView keyImage, Image record, Memo memo);  // first with that value
  bool getByPosition(RecPos pos, Image record, Memo memo);

  // The current record: the one read, added or written last (0: none).
  RecPos position() const;
  void resetPosition();

  std::int64_t count();  // number of records; -1 on failure
  // Records that pass the filter (a search of words counts its matches), but
  // no more than upTo: a list that shows "over 1000" reads no further; -1 on
  // failure.
  std::int64_t count(const RowFilter& filter, std::int64_t upTo = std::numeric_limits<std::int64_t>::max());

  // Holding and writing (see above). add/put take the image by reference
  // and leave it as stored (a negative zero becomes zero).
  bool hold();
  bool release();
  bool held() const;
  bool add(Image record, MemoView memo);  // the new record becomes current
  bool put(Image record, MemoView memo);  // writes back the current record
  bool remove();                          // deletes the current record
  // Deletes every record, by one statement (inside the caller's batch when
  // one is open, so a batch that is not committed leaves them all). The
  // positions they had are not given out again.
  bool removeAll();

  // Bulk loading (generators, tests): every add/put/remove between the two
  // calls is one transaction, holding the file throughout.
  bool beginBatch();
  bool commitBatch();
  // A file that only the engine writes (layout readOnly: a history
  // companion) refuses hold, add, put, remove, removeAll and beginBatch
  // with 5 ACCESS DENIED, unless this handle is the bulk load of a site
  // move, which carries the entries across as they are.
  void allowWrites();

  // A share of a key to keep in memory while a list is open. SQLite keeps
  // recently used pages of every index in its page cache anyway, so this
  // only checks its arguments.
  bool setKeyCache(int key, int percent);

  // The work done so far, in the engine's own measure: SQLite
  // virtual-machine steps of this file's statements (since open), or the
  // rows the database server read from the table. For tests and benchmarks:
  // it shows what a read costs, e.g. that a filtered step does not pass over
  // unmatched records.
  std::int64_t workSteps() const;

 private:
  RecordStore& chosen();

  const FileLayout* layout_;
  std::string path_;
  std::string setting_;  // the DESK_DATABASE the store was made for
  bool fixed_ = false;   // given by the caller: never chosen again
  bool writesAllowed_ = false;
  std::unique_ptr<RecordStore> store_;
};

// A snapshot for the life of a scope: begun on construction, ended (when it
// was begun) on destruction, keeping the error of the reads before it.
class Snapshot {
 public:
  explicit Snapshot(RecordFile& file) : file_(file), ok_(file.beginSnapshot()) {}
  ~Snapshot();
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  bool ok() const { return ok_; }

 private:
  RecordFile& file_;
  bool ok_;
};

}  // namespace dw::engine
