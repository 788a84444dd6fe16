/*
 * Loads a site into a PostgreSQL database through one connection and one open transaction. check()
 * connects, begins the transaction, takes the mover lock and records each table's schema answer in
 * state_. Then write() runs once per file: it makes or empties the table, streams the records in
 * with a binary COPY, sets up counting and the search index again, and verifies the row count and
 * a digest read back through a binary COPY out. commit() ends the transaction, and every failure
 * goes through failed(), which rolls it back, so check() must come first and commit() last.
 */
#include "tools/deskmove/database_destination.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/engine/image_bytes.h"
#include "platform/engine/pg/pg_connection.h"
#include "platform/engine/pg/pg_count.h"
#include "platform/engine/pg/pg_schema.h"
#include "platform/engine/pg/pg_search_index.h"
#include "platform/engine/settings.h"
#include "platform/error.h"
#include "platform/io_fault.h"
#include "platform/textfile.h"
#include "tools/deskmove/record_digest.h"

namespace dw::move {
namespace {

using engine::FieldDesc;
using engine::FieldKind;
using engine::FileLayout;
namespace pg = engine::pg;

// Bytes of COPY data sent at a time, and rows between two looks at the
// fault seam.
constexpr std::size_t kChunk = 1 << 20;
// With 1000, the fault seam is consulted after rows 1000, 2000, 3000, ... of each file.
constexpr std::int64_t kRowsPerLook = 1000;

// Joins the label with the engine's current error, e.g. "committing: DISK FULL (error 14)".
std::string engineProblem(const std::string& what) {
  return what + ": " + errorText() + " (error " + std::to_string(errorCode()) + ")";
}

// A full disk or an exceeded quota becomes engine error 14 with its own text; any other errno goes
// through codeForErrno().
void setHostError(int err) {
  if (err == ENOSPC || err == EDQUOT) {
    setError(14, "DISK FULL");
  } else {
    setError(codeForErrno(err));
  }
}

// Big-endian, as COPY's binary form needs, keeping only the low `bytes` bytes: v = 8 with bytes =
// 4 gives 00 00 00 08, and 0xffff with 2 gives ff ff.
void putInt(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
}

// One record in COPY's binary form: the fields in column order, REALs as
// float8 and STRINGs as their bytes, then the memo's columns without their
// trailing blanks, as the engine stores them.
void appendRow(std::string& out, const FileLayout& l, const Row& row) {
  // The tuple's field count as an int16: every layout field plus every memo column.
  putInt(out, l.fields.size() + pg::memoColumns(l).size(), 2);
  for (const FieldDesc& f : l.fields) {
    const std::uint8_t* at = row.image.data() + f.offset;
    if (f.kind == FieldKind::Real) {
      double d = engine::getReal(at);
      // A negative zero compares equal to 0.0, so it is sent with the bits of positive zero.
      if (d == 0.0) d = 0.0;
      std::uint64_t u;
      std::memcpy(&u, &d, sizeof u);
      putInt(out, 8, 4);
      putInt(out, u, 8);
    } else {
      // STRING fields go out at full width, trailing blanks included; only the memo columns are
      // trimmed.
      putInt(out, static_cast<std::uint64_t>(f.width), 4);
      out.append(reinterpret_cast<const char*>(at), static_cast<std::size_t>(f.width));
    }
  }
  if (l.memoSize > 0) {
    // A memo longer than memoSize is cut to it; a shorter one is taken as it is.
    const auto memo = std::span(row.memo).first(std::min(row.memo.size(), static_cast<std::size_t>(l.memoSize)));
    // With halves the first column takes at most memoSize/2 bytes: memoSize 200 with a 150-byte
    // memo gives parts of 100 and 50, and an 80-byte memo gives 80 and an empty second part.
    const std::size_t half = l.memoHalves ? std::min(memo.size(), static_cast<std::size_t>(l.memoSize / 2)) : memo.size();
    auto put = [&](std::span<const std::uint8_t> part) {
      const std::size_t n = memoLength(part);
      putInt(out, n, 4);
      out.append(reinterpret_cast<const char*>(part.data()), n);
    };
    put(memo.first(half));
    if (l.memoHalves) put(memo.subspan(half));
  }
}

class DatabaseDestination final : public Destination {
 public:
  explicit DatabaseDestination(std::string conninfo) : conn_(std::move(conninfo)) {}
  // Destroying it uncommitted rolls the transaction back; after commit() open_ is false and only
  // the disconnect remains.
  ~DatabaseDestination() override { abandon(); }

  std::string name(const FileLayout& l) const override { return l.label + " in the database"; }

  bool check(const std::vector<const FileLayout*>& files, bool replace, std::string& problem) override {
    if (!conn_.connect()) {
      problem = engineProblem("the database");
      return false;
    }
    // Everything from here on is one transaction: what it makes exists for
    // others only once the whole site is in.
    if (!conn_.command("BEGIN", pg::Doing::Write)) return failed("the database", problem);
    open_ = true;
    // A first cell other than "t" is taken to mean stations hold the database.
    pg::Result mine = conn_.run(pg::kMoverLockSql, pg::Params(), pg::Doing::Write, pg::Sent::Once);
    if (!mine.ok()) return failed("the database", problem);
    if (mine.text(0, 0) != "t") {
      problem = "not copied, stations are using the database (end deskmain and deskprnt on it first)";
      abandon();
      return false;
    }
    std::vector<std::string> occupied;
    for (const FileLayout* l : files) {
      // A negative answer is a failure with the error already set; 27 and 36 are raised as errors;
      // 2 means the table is missing and is left for write() to create.
      const int shape = pg::checkSchema(conn_, *l);
      if (shape < 0) return failed(name(*l), problem);
      if (shape == 27 || shape == 36) {
        setError(shape);
        return failed(name(*l), problem);
      }
      // Existing tables are only listed when occupied, so one refusal can name every table that
      // holds records.
      if (shape != 2) {
        const int counting = pg::checkCounting(conn_, *l);
        if (counting < 0) return failed(name(*l), problem);
        if (counting == 27) {
          setError(27);
          return failed(name(*l) + " (" + pg::kCountTable + ")", problem);
        }
        pg::Result n = conn_.run("SELECT count(*)::int8 FROM " + pg::quoted(l->table), pg::Params(), pg::Doing::Read);
        if (!n.ok()) return failed(name(*l), problem);
        if (n.integer(0, 0) > 0) occupied.push_back(name(*l) + " holds " + std::to_string(n.integer(0, 0)) + " records");
      }
      // write() reads this back; a label check() never saw reads as 0 through operator[], which
      // takes the truncate path.
      state_[l->label] = shape;
    }
    // With replace, occupied tables stay in the list and write() empties them.
    if (!occupied.empty() && !replace) {
      problem = "not copied, the destination is not empty (--replace empties it first): ";
      for (std::size_t i = 0; i < occupied.size(); ++i) problem += (i ? "; " : "") + occupied[i];
      abandon();
      return false;
    }
    return true;
  }

  bool write(const FileLayout& l, RowSource& rows, std::string& problem) override {
    const std::string table = pg::quoted(l.table);
    const int shape = state_[l.label];
    // Missing: made here. There: emptied, its positions starting at 1
    // again; its count's triggers rest during the load and the count is
    // seeded afresh after it.
    if (shape == 2) {
      if (!pg::createTable(conn_, l, true)) return failed("creating " + name(l), problem);
    } else if (!conn_.command("TRUNCATE " + table + " RESTART IDENTITY", pg::Doing::Write) ||
               (shape == 46 && !pg::rebuildIndexes(conn_, l, true))) {
      return failed("emptying " + name(l), problem);
    }
    // The search index is made once the rows are in: far quicker than
    // keeping it row by row through the copy.
    if (!pg::dropSearchIndex(conn_, l) ||
        !conn_.command("ALTER TABLE " + table + " DISABLE TRIGGER USER", pg::Doing::Write))
      return failed("writing " + name(l), problem);
    // copyIn() sets problem and rolls back on its own, so its failure is passed on as is.
    if (!copyIn(l, rows, problem)) return false;
    if (!pg::installCounting(conn_, l, true)) return failed("counting " + name(l), problem);
    const pg::SearchIndexAdded indexed = pg::addSearchIndex(conn_, l, true, true);
    if (indexed == pg::SearchIndexAdded::Failed) return failed("indexing " + name(l) + " for searching", problem);
    // A search index that cannot be made without trigrams does not stop the move; the file is
    // written and a note is recorded for it.
    if (indexed == pg::SearchIndexAdded::NoTrigrams)
      engine::noticeEngineNote(l.fileName, pg::withoutIndexNote(l, indexed, errorText()));
    pg::Result n = conn_.run("SELECT count(*)::int8 FROM " + table, pg::Params(), pg::Doing::Read);
    if (!n.ok()) return failed("counting " + name(l), problem);
    // rows.count() is the source's total, while the server counts inside the still-open
    // transaction.
    if (n.integer(0, 0) != rows.count()) {
      setError(err::InvalidData,
               "THE COPY HAS " + std::to_string(n.integer(0, 0)) + " RECORDS, NOT " + std::to_string(rows.count()));
      return failed(name(l), problem);
    }
    // And the same bytes, read back as the engine would hand them out.
    std::uint64_t sum = 0;
    // readBack() sets problem and rolls back on its own failure.
    if (!readBack(l, sum, problem)) return false;
    if (sum != rows.digest()) {
      setError(err::InvalidData, "THE COPY DIFFERS FROM THE SOURCE");
      return failed(name(l), problem);
    }
    return true;
  }

  bool commit(std::string& problem) override {
    // The seam is consulted before COMMIT, so a simulated failure rolls back rather than
    // half-committing.
    if (const int err = ioFault("database", IoOp::Write)) {
      setHostError(err);
      return failed("committing", problem);
    }
    if (!conn_.command("COMMIT", pg::Doing::Write)) {
      open_ = false;  // a failed COMMIT ends the transaction too
      return failed("committing", problem);
    }
    open_ = false;
    conn_.disconnect();
    return true;
  }

  void abandon() override {
    // ROLLBACK is only sent on a live connection with a transaction open; the error is saved and
    // restored so that the error that caused the rollback is the one reported, not the outcome of
    // the ROLLBACK.
    if (open_ && conn_.connected() && !conn_.broken()) {
      const int code = errorCode();
      const std::string text = errorText();
      conn_.command("ROLLBACK", pg::Doing::Write);
      setError(code, text);
    }
    open_ = false;
    conn_.disconnect();
  }

 private:
  // The failure of `what`, from the error set, with everything rolled back.
  bool failed(const std::string& what, std::string& problem) {
    // On a broken connection, the lost-connection error replaces whatever was set.
    if (conn_.broken()) setError(14, errtext::ConnectionLost);
    problem = engineProblem(what);
    abandon();
    return false;
  }

  // The connection's own failure during COPY.
  bool copyFailed(const std::string& what, std::string& problem) {
    PGconn* c = conn_.native();
    // A dead connection is reported as lost. Otherwise the libpq message, with its trailing
    // newlines and blanks cut, is used only when no engine error is set yet; one set by
    // conn_.fail() is kept.
    if (!c || PQstatus(c) != CONNECTION_OK) {
      setError(14, errtext::ConnectionLost);
    } else if (errorCode() == 0) {
      std::string message = PQerrorMessage(c);
      while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
      setError(14, message);
    }
    return failed(what, problem);
  }

  // The digest of the table's records inside the transaction, read by one
  // COPY in binary: each record made into the image and blank-filled memo
  // the engine would hand out.
  bool readBack(const FileLayout& l, std::uint64_t& sum, std::string& problem) {
    PGconn* c = conn_.native();
    {
      // PQexec starts COPY OUT, and pg::Result owns the result and frees it at the end of the
      // block.
      pg::Result start(PQexec(c, ("COPY (SELECT " + columnList(l) + " FROM " + pg::quoted(l.table) +
                                  ") TO STDOUT (FORMAT binary)").c_str()));
      if (PQresultStatus(start.get()) != PGRES_COPY_OUT) {
        if (start.get()) conn_.fail(start.get(), pg::Doing::Read);
        return copyFailed("checking " + name(l), problem);
      }
    }
    std::string buf;
    std::size_t at = 0;
    constexpr std::size_t kHeader = 19;  // signature, flags and an empty extension
    bool headed = false, ended = false, bad = false;
    // Reused for every tuple: each field is overwritten every time, so bytes no field covers stay
    // zero in each record.
    std::vector<std::uint8_t> image(l.recordSize);
    auto take = [&](std::size_t n) -> const char* {
      // Too few buffered bytes gives nullptr and leaves `at` unmoved, so the caller waits for the
      // next chunk.
      if (buf.size() - at < n) return nullptr;
      const char* p = buf.data() + at;
      at += n;
      return p;
    };
    auto number = [](const char* p, int bytes) {
      std::uint64_t v = 0;
      for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
      return v;
    };
    // One whole tuple from the buffer, or nothing when it is not all there.
    auto tuple = [&]() -> bool {
      const std::size_t begin = at;
      std::string memo;
      const char* p = take(2);
      if (!p) return false;
      // Read as a signed int16, so the trailer ff ff comes out as -1.
      const int fields = static_cast<std::int16_t>(number(p, 2));
      if (fields == -1) {
        ended = true;
        return false;
      }
      const int want = static_cast<int>(l.fields.size() + pg::memoColumns(l).size());
      if (fields != want) {
        bad = true;
        return false;
      }
      for (int i = 0; i < fields; ++i) {
        const char* len = take(4);
        const std::int32_t n = len ? static_cast<std::int32_t>(number(len, 4)) : 0;
        const char* data = len && n >= 0 ? take(static_cast<std::size_t>(n)) : nullptr;
        // An incomplete length or value rewinds to the tuple's start, so the tuple is parsed again
        // whole once more data arrives. A negative length, which would be a NULL, marks the stream
        // bad.
        if (!data) {
          if (len && n < 0) bad = true;
          at = begin;
          return false;
        }
        if (i >= static_cast<int>(l.fields.size())) {
          // The memo, as stored: the digest leaves trailing blanks out
          // anyway. A memo of halves has its first half filled up again
          // when a second one follows.
          const std::size_t whole = static_cast<std::size_t>(l.memoSize);
          const std::size_t room = l.memoHalves ? whole / 2 : whole;
          // The memo is rebuilt as the engine holds it. With memoSize 200 the room per half is
          // 100; a first part "abc" is followed, when the second part is not empty, by blanks up
          // to byte 100, so the second half starts where it does in the engine's memo.
          if (i > static_cast<int>(l.fields.size()) && n > 0) memo.resize(room, ' ');
          memo.append(data, std::min(static_cast<std::size_t>(n), room));
          continue;
        }
        const FieldDesc& f = l.fields[static_cast<std::size_t>(i)];
        std::uint8_t* out = image.data() + f.offset;
        if (f.kind == FieldKind::Real) {
          const std::uint64_t u = number(data, 8);
          double d;
          std::memcpy(&d, &u, sizeof d);
          engine::putReal(out, d);
        } else {
          const std::size_t width = static_cast<std::size_t>(f.width);
          // Values shorter than the field are blank-filled, and longer ones are cut at the field
          // width.
          const std::size_t copied = std::min(width, static_cast<std::size_t>(n));
          std::memcpy(out, data, copied);
          std::memset(out + copied, ' ', width - copied);
        }
      }
      sum += recordDigest(image, std::span(reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()));
      return true;
    };
    for (;;) {
      char* data = nullptr;
      // Blocking read: -1 is the normal end of the COPY and any other negative value is a failure.
      // The parser does not rely on where the chunks break.
      const int n = PQgetCopyData(c, &data, 0);
      if (n == -1) break;
      if (n < 0) return copyFailed("checking " + name(l), problem);
      buf.append(data, static_cast<std::size_t>(n));
      PQfreemem(data);
      // The 19-byte header is skipped without being checked, and only once it has fully arrived.
      if (!headed && buf.size() >= kHeader) {
        headed = true;
        at = kHeader;
      }
      while (headed && !ended && !bad && tuple()) {
      }
      // Once more than 1 MiB has been consumed it is dropped and `at` is reset, which bounds the
      // buffer while keeping unparsed bytes.
      if (at > (1u << 20)) {
        buf.erase(0, at);
        at = 0;
      }
    }
    bool done = true;
    // Each result after the COPY is drained; any that is not COMMAND_OK fails the check.
    while (PGresult* r = PQgetResult(c)) {
      if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        conn_.fail(r, pg::Doing::Read);
        done = false;
      }
      PQclear(r);
    }
    if (!done) return copyFailed("checking " + name(l), problem);
    // The stream must end with the -1 trailer and hold no bad tuple; data cut short after the last
    // whole tuple is rejected here.
    if (bad || !ended) {
      setError(err::InvalidData, "THE COPY CANNOT BE READ BACK");
      return failed(name(l), problem);
    }
    return true;
  }

  // The same list is used for COPY in and out, so the column order matches both appendRow() and
  // tuple(): quoted field names in layout order, then the memo columns as memoColumns() gives
  // them.
  static std::string columnList(const FileLayout& l) {
    std::string columns;
    for (const FieldDesc& f : l.fields) columns += (columns.empty() ? "" : ", ") + pg::quoted(f.name);
    for (const std::string& m : pg::memoColumns(l)) columns += ", " + m;
    return columns;
  }

  bool copyIn(const FileLayout& l, RowSource& rows, std::string& problem) {
    const std::string columns = columnList(l);
    PGconn* c = conn_.native();
    // Cleared so that copyFailed()'s errorCode() == 0 test sees only errors from this COPY.
    clearError();
    {
      pg::Result start(PQexec(c, ("COPY " + pg::quoted(l.table) + " (" + columns + ") FROM STDIN (FORMAT binary)").c_str()));
      if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        if (start.get()) conn_.fail(start.get(), pg::Doing::Write);
        return copyFailed("writing " + name(l), problem);
      }
    }
    // The signature holds a NUL byte, so its 11 bytes are given by length.
    std::string data("PGCOPY\n\377\r\n\0", 11);
    putInt(data, 0, 4);  // flags
    putInt(data, 0, 4);  // header extension
    // PQputCopyData answers 1 when the data is queued; the buffer is then emptied for the next
    // chunk.
    auto send = [&] {
      const bool ok = PQputCopyData(c, data.data(), static_cast<int>(data.size())) == 1;
      data.clear();
      return ok;
    };
    Row row;
    std::int64_t sent = 0;
    bool ok = true;
    while (ok && rows.next(row)) {
      appendRow(data, l, row);
      // Rows are gathered until the buffer reaches 1 MiB: with 300-byte rows, about 3,500 rows go
      // out per send.
      if (data.size() >= kChunk) ok = send();
      if (ok && ++sent % kRowsPerLook == 0) {
        if (const int err = ioFault("database", IoOp::Write)) {
          setHostError(err);
          // Ending the COPY with a message makes the server fail it. Draining the results leaves
          // the connection able to take failed()'s ROLLBACK.
          PQputCopyEnd(c, "given up");
          while (PGresult* r = PQgetResult(c)) PQclear(r);
          return failed("writing " + name(l), problem);
        }
      }
    }
    // next() returns false both at the end and on a failure; only problem() tells them apart, and
    // the source's own text becomes the message.
    if (!rows.problem().empty()) {
      PQputCopyEnd(c, "the source failed");
      while (PGresult* r = PQgetResult(c)) PQclear(r);
      problem = rows.problem();
      abandon();
      return false;
    }
    putInt(data, 0xffff, 2);  // the end of the rows
    // Reached with ok false when a send failed inside the loop; the rest of the buffer is then not
    // sent.
    if (!ok || !send() || PQputCopyEnd(c, nullptr) != 1) return copyFailed("writing " + name(l), problem);
    bool done = true;
    while (PGresult* r = PQgetResult(c)) {
      if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        conn_.fail(r, pg::Doing::Write);
        done = false;
      }
      PQclear(r);
    }
    if (!done) return copyFailed("writing " + name(l), problem);
    return true;
  }

  pg::Connection conn_;
  bool open_ = false;                 // the transaction is under way
  std::map<std::string, int> state_;  // each table's checkSchema() answer
};

}  // namespace

// Nothing connects here; the connection is made by check().
std::unique_ptr<Destination> makeDatabaseDestination(std::string conninfo) {
  return std::make_unique<DatabaseDestination>(std::move(conninfo));
}

}  // namespace dw::move
