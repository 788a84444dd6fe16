#include "platform/engine/pg/pg_record_store.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/image_bytes.h"
#include "platform/engine/pg/pg_connection.h"
#include "platform/engine/pg/pg_count.h"
#include "platform/engine/pg/pg_history.h"
#include "platform/engine/pg/pg_schema.h"
#include "platform/engine/pg/pg_search.h"
#include "platform/engine/pg/pg_search_index.h"
#include "platform/engine/read_ahead_run.h"
#include "platform/engine/read_ahead_sizes.h"
#include "platform/engine/search_words.h"
#include "platform/engine/settings.h"
#include "platform/error.h"

namespace dw::engine::pg {
namespace {

// A key component's value, kept beyond the row it came from.
struct KeyValue {
  bool real = false;
  double number = 0;
  std::string bytes;
};

// The sequence's point between records: before or after (values, pos).
struct Gap {
  bool set = false;
  Point where = Point::Start;
  int key = 0;
  std::vector<KeyValue> values;
  std::int64_t pos = 0;
};

// What a search reads of each row: the position and key values (to move
// the point), the record too, or the record and its memo.
enum class Cols { Keys, Record, RecordAndMemo };

using read_ahead::kMostBytes;
using read_ahead::kMostRows;

// Skips over up to this many records have their own statements; longer ones
// share one that takes the count.
constexpr int kFixedSkips = 64;

// Inside a snapshot a walk is one picture anyway, and each batch costs a
// round trip: batches start at the usual most and go on doubling up to this
// (and kMostBytes).
// A batch is sized by the bytes its rows hold so far (the memos are
// mostly far shorter than their room), twice that for safety, within
// kMostBytes; and by their room, within eight times that.
constexpr int kMostSnapshotRows = 64 * 1024;
constexpr std::size_t kMostSnapshotRoom = 8 * kMostBytes;

// The rows one search read beyond the point and not yet handed out.
struct Ahead : ReadAheadRun {
  Result rows;
  // A skip's search (skipBackReadingOn) reads records the filter may not
  // take: then only these rows are handed out.
  bool pickedOnly = false;
  std::vector<int> picked;
  int taken = 0;
  // Inside a snapshot, a batch shorter than asked reached the end: nothing
  // can follow it in that picture, so the next fill asks no one.
  bool ended = false;
  // The rows by record position, made when a direct read first asks.
  std::unordered_map<std::int64_t, int> byPosition;
  // Inside a snapshot the batch after these rows was asked for as they
  // came (that many rows), and the connection holds its answer.
  bool nextSent = false;
  int nextAsk = 0;

  int size() const { return pickedOnly ? static_cast<int>(picked.size()) : rows.rows(); }
  int row(int i) const { return pickedOnly ? picked[static_cast<std::size_t>(i)] : i; }
  int left() const { return size() - taken; }
  // The rows of this run's fills and the bytes of their memos.
  std::int64_t seenRows = 0;
  std::int64_t seenMemoBytes = 0;

  void start(bool forward, const RowFilter& f, bool withMemo) {
    clearRows();
    startRun(forward, f, withMemo);
    seenRows = seenMemoBytes = 0;
  }
  void drop() {
    clearRows();
    endRun();
    seenRows = seenMemoBytes = 0;
  }
  void clearRows() {
    rows = Result();
    pickedOnly = false;
    picked.clear();
    taken = 0;
    ended = false;
    byPosition.clear();
    nextSent = false;
  }
};

class Store final : public RecordStore {
 public:
  Store(const FileLayout& l, std::string conninfo, std::string path)
      : layout_(l), path_(std::move(path)), conn_(std::move(conninfo)) {
    recordColumns_ = "pos";
    for (const FieldDesc& f : l.fields) recordColumns_ += ", " + quoted(f.name);
    fullColumns_ = recordColumns_;
    for (const std::string& m : memoColumns(l)) fullColumns_ += ", " + m;
    table_ = quoted(l.table);
  }

  const FileLayout& layout() const override { return layout_; }
  const std::string& path() const override { return path_; }
  bool onDisk() const override { return false; }

  // ---- life cycle

  bool open() override {
    if (open_) {
      setError(51);
      return false;
    }
    if (!conn_.connect()) return false;
    int counting = -1;
    int locked = -1;  // the station lock comes with the checks, in their round trip
    int searchIndex = -1;
    int check = checkSchema(conn_, layout_, &counting, &locked, &searchIndex);
    if (check == 2) {
      // No such table: perhaps no such schema, or one we may not use.
      const int schema = schemaProblem(conn_, false);
      if (schema != 0) check = schema > 0 ? -1 : schema;
    }
    if (check == 0 && layout_.ownerLabel.empty()) check = prepareCounting(counting);
    if (check == 0) check = prepareSearchIndex(searchIndex);
    if (check == 0 && layout_.history) check = prepareHistoryTable(conn_, *layout_.history->layout);
    if (check == 0 && locked != 1 && !announce()) check = -1;
    if (check != 0) {
      if (check > 0) setError(check);
      const int code = errorCode();
      const std::string text = errorText();
      conn_.disconnect();
      setError(code, text);
      return false;
    }
    open_ = true;
    clearError();
    return true;
  }

  bool create() override {
    if (open_) {
      setError(51);
      return false;
    }
    if (!conn_.connect()) return false;
    bool ok = createTable(conn_, layout_);
    // The history beside it, when the table there is ours.
    if (ok && layout_.history && checkSchema(conn_, layout_) == 0) {
      const int history = prepareHistoryTable(conn_, *layout_.history->layout);
      if (history > 0) setError(history);
      ok = history == 0;
    }
    if (!ok && (errorCode() == 3 || errorCode() == 5)) {
      // No schema to create in, or no right to: say which.
      const int code = errorCode();
      const std::string text = errorText();
      if (schemaProblem(conn_, true) == 0) setError(code, text);
    }
    keepingError([&] { conn_.disconnect(); });
    return ok;
  }

  bool rebuildKeys() override {
    ahead_.drop();
    const bool wasOpen = open_;
    if (!wasOpen && !conn_.connect()) return false;
    bool ok = false;
    const int check = checkSchema(conn_, layout_);
    const int counting = check >= 0 && check != 2 && check != 27 ? checkCounting(conn_, layout_) : 0;
    if (check == 2 || check == 27 || counting == 27) {
      setError(counting == 27 ? 27 : check);
    } else if (check >= 0 && counting >= 0) {
      // The count is seeded afresh too: a rebuild is the way back from any
      // doubt about it.
      ok = conn_.applyWaitLimit(Doing::Write) && rebuildIndexes(conn_, layout_, held_ || batch_) &&
           installCounting(conn_, layout_, held_ || batch_) && rebuildSearchIndex();
      if (ok && layout_.history) ok = rebuildHistory();
      if (!ok && (held_ || batch_)) abandonTransaction();
    }
    if (!wasOpen) keepingError([&] { conn_.disconnect(); });
    return ok;
  }

  void close() override {
    conn_.disconnect();  // an unfinished transaction ends with the session
    fewMatches_.clear();
    commonWords_.clear();
    open_ = held_ = batch_ = snapshot_ = false;
    current_ = 0;
    gap_ = Gap{};
    readAhead_ = false;
    ahead_.drop();
  }

  bool isOpen() const override { return open_; }

  // ---- the sequence

  bool setPoint(int key, Point where, ImageView image, std::int64_t pos) override {
    if (!requireKey(key)) return false;
    ahead_.drop();
    Gap g;
    g.set = true;
    g.where = where;
    g.key = key;
    g.pos = pos;
    if ((where == Point::Before || where == Point::After) && (!requireImage(image.size()) || !keyValues(key, image, g.values)))
      return false;
    gap_ = std::move(g);
    clearError();
    return true;
  }

  bool step(bool forward, Image rec, Memo memo, const RowFilter& f) override {
    if (!ready() || !requireImage(rec.size()) || !requireFilter(f)) return false;
    if (!gap_.set) {
      setError(33);
      return false;
    }
    if (!(lastFilter_ == f)) lastFilter_ = f;
    lastWithMemo_ = layout_.memoSize > 0 && !memo.empty();
    if (readAhead_) {
      const bool wantMemo = layout_.memoSize > 0 && !memo.empty();
      if (!ahead_.serves(forward, f, wantMemo)) ahead_.start(forward, f, wantMemo);
      if (ahead_.left() == 0 && !fillBatch()) return false;
      if (ahead_.left() == 0) {
        setError(33);
        return false;
      }
      return handOut(rec, memo);
    }
    Result r;
    if (!seek(forward, f, Cols::RecordAndMemo, 1, r)) return false;
    if (r.rows() == 0) {
      setError(33);
      return false;
    }
    std::int64_t pos = 0;
    if (!rowPosition(r, 0, pos)) return false;
    readRow(r, 0, rec, memo);
    moveGap(r, 0, true, forward, pos);
    current_ = static_cast<RecPos>(pos);
    clearError();
    return true;
  }

  int skip(int n) override {
    // One record back over the record just handed out (a report re-reading
    // it): the batch hands it out again and goes on, instead of being
    // dropped and read anew from that record on.
    if (open_ && readAhead_ && ahead_.active() && ahead_.taken > 0 && n == (ahead_.forward() ? -1 : 1)) {
      const int row = ahead_.row(--ahead_.taken);
      moveGap(ahead_.rows, row, true, !ahead_.forward(), ahead_.rows.integer(row, 0));
      clearError();
      return 1;
    }
    ahead_.drop();
    if (!ready() || n == 0 || !gap_.set) {
      if (open_ && errorCode() == 0) clearError();
      return 0;
    }
    const bool forward = n > 0;
    const int want = n == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(n);
    // (Not for a search: its words are checked only by the step's own query.)
    if (!forward && readAhead_ && want <= kFixedSkips && lastFilter_.words().empty() &&
        (gap_.where == Point::Before || gap_.where == Point::After))
      return skipBackReadingOn(want);
    Result r;
    if (!seek(forward, RowFilter{}, Cols::Keys, want, r)) return 0;
    const int moved = r.rows();
    if (moved > 0) {
      std::int64_t pos = 0;
      if (!rowPosition(r, moved - 1, pos)) return 0;
      moveGap(r, moved - 1, false, forward, pos);
    }
    clearError();
    return moved;
  }

  bool atEnd(bool forward) override {
    if (!open_ || !gap_.set) return true;
    if (!ready()) return true;
    // Inside a snapshot a walk's first test reads its first batch (with the
    // memo, which the steps of a scan mostly want): the steps that follow
    // hand it out.
    if (readAhead_ && snapshot_ && !(ahead_.active() && ahead_.forward() == forward))
      ahead_.start(forward, RowFilter{}, layout_.memoSize > 0);
    if (readAhead_ && ahead_.active() && ahead_.forward() == forward) {
      // Answered from the batch while it lasts; a used-up batch is read
      // anew here, and the next step hands out what it found.
      if (ahead_.left() == 0 && !fillBatch()) return true;
      if (ahead_.left() > 0 || ahead_.filter().empty()) {
        clearError();
        return ahead_.left() == 0;
      }
    }
    Result r;
    if (!seek(forward, RowFilter{}, Cols::Keys, 1, r)) return true;
    clearError();
    return r.rows() == 0;
  }

  void setReadAhead(bool on, int firstRows) override {
    readAhead_ = on;
    ahead_.setFirstRows(firstRows);
    ahead_.drop();
  }
  bool readAhead() const override { return readAhead_; }

  // The snapshot is taken by the first statement after BEGIN: BEGIN goes
  // out with the snapshot's first read, in its round trip. It holds no
  // lock, so the session's idle-in-transaction limit (there to free the
  // records of a station that vanished mid-save) is lifted for it: a report
  // waiting on its cancel question or a slow printer keeps its picture, and
  // a station that vanishes is still ended by the keepalives.
  bool beginSnapshot() override {
    if (!ready()) return false;
    if (held_ || batch_ || snapshot_) {
      setError(5);
      return false;
    }
    ahead_.drop();
    conn_.sendWithNext("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    conn_.sendWithNext("SET LOCAL idle_in_transaction_session_timeout = 0");
    snapshot_ = true;
    snapshotCount_ = -1;
    clearError();
    return true;
  }

  bool endSnapshot() override {
    ahead_.drop();
    if (!open_ || !snapshot_) {
      clearError();
      return true;
    }
    snapshot_ = false;
    if (conn_.dropUnsent()) {
      clearError();  // nothing was read: no transaction began
      return true;
    }
    if (conn_.broken()) {
      setError(14, errtext::ConnectionLost);
      return false;
    }
    // Nothing was written in it: the end is sent, and its answer read only
    // before the next statement.
    if (!conn_.sendUnanswered("COMMIT")) return false;
    clearError();
    return true;
  }

  bool inSnapshot() const override { return snapshot_; }

  std::int64_t countBefore(int key, ImageView image) override {
    if (!requireKey(key) || !requireImage(image.size()) || !ready()) return -1;
    std::vector<KeyValue> values;
    if (!keyValues(key, image, values)) return -1;
    std::string names, marks;
    Params p;
    p.bytes(layout_.label);
    const auto& kf = keyFields(key);
    for (std::size_t i = 0; i < kf.size(); ++i) {
      names += (names.empty() ? "" : ", ") + quoted(field(kf[i]).name);
      marks += (marks.empty() ? "$" : ", $") + std::to_string(i + 2) + sqlType(field(kf[i]));
      bindValue(p, values[i]);
    }
    // One statement, so one snapshot: the file's kept count less the records
    // at or after the value, counted through the key's index. Its plan is
    // made with scans of the whole table ruled out: with the value as a
    // parameter the planner cannot tell a range of a few days from most of
    // the file, and must never count a million rows to answer (nor compile
    // itself for that cost). Inside a hold or batch a savepoint ends the
    // settings.
    // The settings, the count and the end of its transaction go together,
    // in one round trip.
    const bool inTransaction = held_ || batch_ || snapshot_;
    const std::string leave = inTransaction ? "ROLLBACK TO SAVEPOINT desk_count; RELEASE SAVEPOINT desk_count" : "COMMIT";
    std::vector<Connection::Step> steps;
    steps.push_back({inTransaction ? "SAVEPOINT desk_count" : "BEGIN READ ONLY", nullptr, Doing::Read, Sent::Once, {}});
    steps.push_back({"SELECT set_config('enable_seqscan', 'off', true), set_config('enable_bitmapscan', 'off', true), "
                     "set_config('jit', 'off', true)",
                     nullptr, Doing::Read, Sent::Once, {}});
    steps.push_back({"SELECT (" + totalSql() + ") - (SELECT count(*) FROM " + table_ + " WHERE (" + names + ") >= (" +
                         marks + "))",
                     &p, Doing::Read, Sent::Prepared, {}});
    if (inTransaction) {
      steps.push_back({"ROLLBACK TO SAVEPOINT desk_count", nullptr, Doing::Read, Sent::Once, {}});
      steps.push_back({"RELEASE SAVEPOINT desk_count", nullptr, Doing::Read, Sent::Once, {}});
    } else {
      steps.push_back({"COMMIT", nullptr, Doing::Read, Sent::Once, {}});
    }
    Params label;
    label.bytes(layout_.label);
    const std::size_t countStep = steps.size();
    if (snapshot_ && snapshotCount_ < 0) steps.push_back({totalSql(), &label, Doing::Read, Sent::Prepared, {}});
    const std::size_t alongStep = steps.size();
    Params alongParams;
    const bool along = batchAlong(steps, alongParams);
    if (!conn_.runTogether(steps)) {
      if (along) ahead_.drop();
      // The steps after a failed one did not run: the transaction or the
      // savepoint is still to be ended.
      keepingError([&] {
        if (!conn_.broken()) conn_.command(inTransaction ? leave : "ROLLBACK", Doing::Read);
      });
      return failed(-1);
    }
    if (countStep < alongStep) snapshotCount_ = steps[countStep].result.integer(0, 0);
    if (along) tookBatch(steps[alongStep].result);
    const Result& r = steps[2].result;
    clearError();
    return r.integer(0, 0);
  }

  // ---- direct reads

  bool getByKey(int key, ImageView keyImage, Image rec, Memo memo) override {
    if (!requireKey(key) || !requireImage(keyImage.size()) || !requireImage(rec.size()) || !ready()) return false;
    std::vector<KeyValue> values;
    if (!keyValues(key, keyImage, values)) return false;
    std::string where;
    Params p;
    const auto& kf = keyFields(key);
    for (std::size_t i = 0; i < kf.size(); ++i) {
      const FieldDesc& fd = field(kf[i]);
      where += (where.empty() ? " WHERE " : " AND ") + quoted(fd.name) + " = $" + std::to_string(i + 1) + sqlType(fd);
      bindValue(p, values[i]);
    }
    return readOne("SELECT " + fullColumns_ + " FROM " + table_ + where + " ORDER BY " + orderBy(key, false) + " LIMIT 1", p,
                   rec, memo);
  }

  bool getByPosition(RecPos pos, Image rec, Memo memo) override {
    if (!ready() || !requireImage(rec.size())) return false;
    if (pos <= 0) {
      current_ = 0;
      setError(35);
      return false;
    }
    if (fromBatch(pos, rec, memo)) return true;
    Params p;
    p.integer(pos);
    return readOne("SELECT " + fullColumns_ + " FROM " + table_ + " WHERE pos = $1::int8", p, rec, memo);
  }

  RecPos position() const override { return current_; }
  void resetPosition() override { current_ = 0; }

  std::int64_t count() override {
    if (!ready()) return -1;
    // A snapshot's count does not change: asked once (perhaps along with
    // a count before a value), then kept.
    if (snapshot_ && snapshotCount_ >= 0) {
      clearError();
      return snapshotCount_;
    }
    Params p;
    p.bytes(layout_.label);
    std::vector<Connection::Step> steps;
    steps.push_back({totalSql(), &p, Doing::Read, Sent::Prepared, {}});
    Params alongParams;
    const bool along = batchAlong(steps, alongParams);
    if (!conn_.runTogether(steps)) {
      if (along) ahead_.drop();
      return failed(-1);
    }
    if (along) tookBatch(steps[1].result);
    const std::int64_t n = steps[0].result.integer(0, 0);
    if (snapshot_) snapshotCount_ = n;
    clearError();
    return n;
  }

  bool searches() const override { return !layout_.searchFields.empty(); }

  std::int64_t count(const RowFilter& f, std::int64_t upTo) override {
    if (f.empty()) return count();
    if (!ready()) return -1;
    std::string where;
    Params p;
    int n = 0;
    for (const auto& c : f.conditions()) {
      const FieldDesc& fd = field(c.field);
      where += (where.empty() ? " WHERE " : " AND ") + quoted(fd.name) + " = $" + std::to_string(++n) + sqlType(fd);
    }
    // Driven by the index where it can look the words up: the count stops
    // at upTo without reading the table past it. Words in a large part of
    // the records are counted along the table instead, which meets upTo
    // sooner than the index hands over all of them.
    const bool viaIndex = searchIndexed_ && !commonWords(f.words());
    const PgSearch search = pgSearch(layout_, f.words(), n + 1, viaIndex ? PgSearchWay::Index : PgSearchWay::Look);
    if (!search.condition.empty()) where += (where.empty() ? " WHERE " : " AND ") + search.condition;
    bindFilter(p, f, search);
    p.integer(upTo);
    Result r = conn_.run("SELECT count(*) FROM (SELECT 1 FROM " + table_ + where + " LIMIT $" +
                             std::to_string(p.count()) + "::int8) AS matching",
                         p, Doing::Read);
    if (!r.ok()) return failed(-1);
    clearError();
    const std::int64_t matched = r.integer(0, 0);
    // A count of the words alone tells how a walk through their matches goes.
    if (f.conditions().empty() && !f.words().empty() && (matched > kFewMatches || matched < upTo))
      fewMatches_[f.words()] = matched <= kFewMatches;
    return matched;
  }

  // ---- holds and writes

  bool hold() override {
    if (!ready()) return false;
    ahead_.drop();
    if (!held_ && !batch_) {
      ++holdSerial_;
      if (!conn_.applyWaitLimit(Doing::Hold)) return failed(false);
      if (current_ == 0) {
        if (!conn_.command("BEGIN", Doing::Hold)) return failed(false);
        held_ = true;
      } else {
        // The transaction and the lock of the current record in one round trip.
        Params p;
        p.integer(current_);
        std::vector<Connection::Step> steps(2);
        steps[0] = {"BEGIN", nullptr, Doing::Hold, Sent::Once, {}};
        steps[1] = {"SELECT pos FROM " + table_ + " WHERE pos = $1::int8 FOR UPDATE", &p, Doing::Hold, Sent::Prepared, {}};
        held_ = true;
        if (!conn_.runTogether(steps)) {
          abandonTransaction();
          return false;
        }
      }
    }
    clearError();
    return true;
  }

  bool release() override {
    ahead_.drop();
    if (held_ && !batch_) {
      held_ = false;
      if (conn_.broken()) {
        clearError();  // the hold ended with the session; nothing was written
        return true;
      }
      if (!conn_.command("COMMIT", Doing::Write)) {
        abandonTransaction();
        return false;
      }
    }
    clearError();
    return true;
  }

  bool held() const override { return held_; }

  bool add(Image rec, MemoView memo) override {
    if (!ready() || !requireImage(rec.size())) return false;
    ahead_.drop();
    Params p;
    if (!bindRecord(p, rec, memo) || !writeReady()) return false;
    std::string cols, marks;
    int n = 0;
    for (const FieldDesc& f : layout_.fields) {
      cols += (cols.empty() ? "" : ", ") + quoted(f.name);
      marks += (marks.empty() ? "$" : ", $") + std::to_string(++n) + sqlType(f);
    }
    for (const std::string& m : memoColumns(layout_)) {
      cols += ", " + m;
      marks += ", $" + std::to_string(++n) + "::bytea";
    }
    const std::string sql = "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + marks + ") RETURNING pos";
    Result r;
    if (historyOn()) {
      // The entry is known before the record is sent: one round trip.
      Params entry;
      const bool any = historyParams(*layout_.history, {kHistoryAdded, {}, {}, rec, memo, {}}, entry);
      std::vector<Connection::Step> steps(1);
      steps[0] = {sql, &p, Doing::Write, Sent::Prepared, {}};
      if (any) addEntrySteps(steps, entry);
      const int first = runWithEntry(steps, true);
      if (first < 0) return false;
      r = std::move(steps[static_cast<std::size_t>(first)].result);
    } else if (!write(sql, p, r)) {
      return false;
    }
    if (r.rows() != 1) {
      setError(36);
      return false;
    }
    const std::int64_t pos = r.integer(0, 0);
    if (pos > std::numeric_limits<RecPos>::max()) {
      // Positions are 32-bit numbers; a file that has used them all up
      // takes no more records.
      Params d;
      d.integer(pos);
      conn_.run("DELETE FROM " + table_ + " WHERE pos = $1::int8", d, Doing::Write);
      setError(14, "FILE IS FULL");
      return false;
    }
    current_ = static_cast<RecPos>(pos);
    return finishWrite();
  }

  bool put(Image rec, MemoView memo) override {
    if (!ready() || !requireImage(rec.size())) return false;
    ahead_.drop();
    if (current_ == 0) {
      setError(33);
      return false;
    }
    Params p;
    if (!bindRecord(p, rec, memo) || !writeReady()) return false;
    std::string sets;
    int n = 0;
    for (const FieldDesc& f : layout_.fields)
      sets += (sets.empty() ? "" : ", ") + quoted(f.name) + " = $" + std::to_string(++n) + sqlType(f);
    for (const std::string& m : memoColumns(layout_)) sets += ", " + m + " = $" + std::to_string(++n) + "::bytea";
    p.integer(current_);
    const std::string sql = "UPDATE " + table_ + " SET " + sets + " WHERE pos = $" + std::to_string(n + 1) + "::int8";
    if (historyOn()) return changeWithEntry(kHistoryChanged, sql, p, rec, memo);
    Result r;
    if (!write(sql, p, r)) return false;
    if (r.affected() == 0) {
      setError(35);
      return false;
    }
    return finishWrite();
  }

  bool remove() override {
    if (!ready()) return false;
    ahead_.drop();
    if (current_ == 0) {
      setError(33);
      return false;
    }
    if (!writeReady()) return false;
    Params p;
    p.integer(current_);
    if (historyOn()) {
      if (!changeWithEntry(kHistoryDeleted, "DELETE FROM " + table_ + " WHERE pos = $1::int8", p, {}, {})) return false;
      current_ = 0;
      return true;
    }
    Result r;
    if (!write("DELETE FROM " + table_ + " WHERE pos = $1::int8", p, r)) return false;
    if (r.affected() == 0) {
      setError(35);
      return false;
    }
    current_ = 0;
    return finishWrite();
  }

  bool removeAll() override {
    if (!ready()) return false;
    ahead_.drop();
    if (!writeReady()) return false;
    if (historyOn()) return removeAllWithEntries();
    // The count's trigger sees every deleted row at once: one change row.
    Result r = conn_.run("DELETE FROM " + table_, Params(), Doing::Write);
    if (!r.ok()) return writeFailed();
    current_ = 0;
    return finishWrite();
  }

  bool beginBatch() override {
    if (!ready()) return false;
    ahead_.drop();
    if (!batch_) {
      if (!held_ && (!conn_.applyWaitLimit(Doing::Write) || !conn_.command("BEGIN", Doing::Write))) return failed(false);
      if (!conn_.command(kBatchCounting, Doing::Write)) {
        abandonTransaction();
        return false;
      }
      batch_ = true;
      held_ = false;
    }
    clearError();
    return true;
  }

  bool commitBatch() override {
    ahead_.drop();
    if (!open_) {
      setError(37);
      return false;
    }
    if (batch_) {
      batch_ = false;
      Params p;
      p.bytes(layout_.label);
      if (!conn_.run(pendingCountSql(1), p, Doing::Write).ok() || !conn_.command("COMMIT", Doing::Write)) {
        abandonTransaction();
        return false;
      }
    }
    clearError();
    return true;
  }

  std::int64_t workSteps() const override {
    if (!open_ || conn_.broken()) return 0;
    // Our own session's counts reach the statistics when it next goes idle:
    // ask for that, then read them without a snapshot.
    Connection& c = const_cast<Connection&>(conn_);
    const int code = errorCode();
    const std::string text = errorText();
    std::int64_t total = 0;
    if (c.command("SELECT pg_stat_force_next_flush()", Doing::Read) &&
        c.command("SET stats_fetch_consistency = none", Doing::Read)) {
      Params p;
      p.bytes(table_);
      Result r = c.run(
          "SELECT (coalesce((SELECT seq_tup_read FROM pg_stat_user_tables WHERE relid = to_regclass($1::text)), 0) + "
          "coalesce((SELECT sum(idx_tup_read) FROM pg_stat_user_indexes WHERE relid = to_regclass($1::text)), 0))::int8",
          p, Doing::Read);
      if (r.ok() && r.rows() == 1) total = r.integer(0, 0);
    }
    if (code == 0) {
      clearError();
    } else {
      setError(code, text);
    }
    return total;
  }

 private:
  // A table made before the count was kept gets it on opening (seeded
  // once, under the server lock); returns 0 or an error code as checkSchema.
  int prepareCounting(int state) {
    if (state != 1) return state;
    return conn_.applyWaitLimit(Doing::Write) && installCounting(conn_, layout_, false) ? 0 : -1;
  }

  // A table made before the search index gets it on opening, the table's
  // writers waiting meanwhile. When it cannot be made (no pg_trgm, or the
  // wait for the writers ran out) the station searches without it, and the
  // next opening tries again; returns 0 or an error code as checkSchema.
  int prepareSearchIndex(int state) {
    searchIndexed_ = state == 0;
    if (state != 1) return state;
    if (!conn_.applyWaitLimit(Doing::Write)) return -1;
    const SearchIndexAdded added =
        addSearchIndex(conn_, layout_, false, false, [&](int percent) { noticeIndexProgress(path_, percent); });
    if (added == SearchIndexAdded::Failed && conn_.broken()) return -1;
    if (added != SearchIndexAdded::Added) noticeEngineNote(path_, withoutIndexNote(layout_, added, errorText()));
    searchIndexed_ = added == SearchIndexAdded::Added;
    clearError();
    return 0;
  }

  // Few records hold the words (up to kFewMatches): a walk through their
  // matches takes them from the index and sorts them; many: it walks the
  // key's order with a look at each record, and stops at a page. Known from
  // the last count of the words alone, else counted here, once per words.
  static constexpr std::int64_t kFewMatches = 1000;
  std::unordered_map<std::string, bool> fewMatches_;

  PgSearchWay searchWay(const RowFilter& f) {
    if (!searchIndexed_ || f.words().empty() || commonWords(f.words())) return PgSearchWay::Look;
    auto known = fewMatches_.find(f.words());
    if (known == fewMatches_.end()) {
      const std::int64_t n = count(RowFilter().containing(f.words()), kFewMatches + 1);
      if (n < 0) return PgSearchWay::Look;  // the walk then finds out what is wrong
      known = fewMatches_.emplace(f.words(), n <= kFewMatches).first;
    }
    return known->second ? PgSearchWay::Index : PgSearchWay::Look;
  }

  // Whether the words stand in a fifth of the records or more, by the
  // server's statistics of the index's text (asked with the words in the
  // statement, once per words): then a count or a walk along the table
  // meets its matches sooner than the index hands them over.
  std::unordered_map<std::string, bool> commonWords_;

  bool commonWords(const std::string& words) {
    if (!searchIndexed_ || words.empty()) return false;
    auto known = commonWords_.find(words);
    if (known != commonWords_.end()) return known->second;
    std::string condition;
    const SearchWords parsed(words);
    for (const std::string& term : parsed.terms()) {
      const std::string pattern = searchPattern(term);
      if (pattern.empty()) continue;
      std::string literal = "E'";
      for (char c : pattern) literal += c == '\\' || c == '\'' ? std::string(2, c) : std::string(1, c);
      condition += (condition.empty() ? "" : " AND ") + searchTextSql(layout_) + " LIKE " + literal + "'";
    }
    bool common = false;
    // Not inside a transaction of the station's own: nothing there may fail
    // for the sake of a guess.
    if (!condition.empty() && !held_ && !batch_ && !snapshot_) {
      Params table;
      table.bytes(table_);
      std::vector<Connection::Step> q(2);
      q[0] = {"EXPLAIN (FORMAT JSON) SELECT 1 FROM " + table_ + " WHERE " + condition, nullptr, Doing::Read, Sent::Once, {}};
      q[1] = {"SELECT reltuples::text FROM pg_class WHERE oid = to_regclass($1::text)", &table, Doing::Read, Sent::Once, {}};
      if (conn_.runTogether(q) && q[0].result.rows() > 0 && q[1].result.rows() > 0) {
        const std::string plan = q[0].result.text(0, 0);
        const std::size_t at = plan.find("\"Plan Rows\": ");
        const double rows = at == std::string::npos ? 0 : std::strtod(plan.c_str() + at + 13, nullptr);
        const double all = std::strtod(q[1].result.text(0, 0).c_str(), nullptr);
        common = all > 0 && rows >= all / 5;
      }
      clearError();
    }
    commonWords_.emplace(words, common);
    return common;
  }

  // Rebuilding keys makes the search index afresh too (or tells that it
  // cannot); false only when the rebuild itself failed.
  bool rebuildSearchIndex() {
    const SearchIndexAdded added = addSearchIndex(conn_, layout_, held_ || batch_, true,
                                                  [&](int percent) { noticeIndexProgress(path_, percent); });
    if (added == SearchIndexAdded::Failed) return false;
    if (added == SearchIndexAdded::NoTrigrams) noticeEngineNote(path_, withoutIndexNote(layout_, added, errorText()));
    if (open_) {
      searchIndexed_ = added == SearchIndexAdded::Added;
      seekSql_.clear();
      fewMatches_.clear();
      commonWords_.clear();
    }
    clearError();
    return true;
  }

  const FileLayout& layout_;
  std::string path_;
  Connection conn_;
  std::string recordColumns_;
  std::string fullColumns_;
  std::string table_;
  bool readAhead_ = false;
  Ahead ahead_;
  std::unordered_map<std::string, std::string> seekSql_;  // statement text by shape
  bool open_ = false;
  bool searchIndexed_ = false;  // searches ask the table's search index
  bool held_ = false;
  bool batch_ = false;
  bool snapshot_ = false;  // a REPEATABLE READ READ ONLY transaction kept across reads
  std::int64_t snapshotCount_ = -1;  // the file's count in that picture, once asked
  bool ownTransaction_ = false;  // begun for a write and its history entry
  // The record as read (and locked) inside the current hold, for its entry.
  struct HeldVersion {
    std::uint64_t hold = 0;  // the hold it was read in; 0: none
    RecPos pos = 0;
    std::vector<std::uint8_t> image, memo;
  } heldVersion_;
  std::uint64_t holdSerial_ = 0;

  // The file's record count: kept by the counting triggers, or for a
  // companion (written with every save, so not counted that way) its rows.
  // The file's label is $1.
  std::string totalSql() const {
    if (layout_.ownerLabel.empty()) return countSql(1);
    return "SELECT count(*)::int8 FROM " + table_ + " WHERE $1::text IS NOT NULL";
  }
  RowFilter lastFilter_;   // the filter of the last step
  bool lastWithMemo_ = false;  // and whether it asked for the memo
  RecPos current_ = 0;
  Gap gap_;
  int alongAsk_ = 0;  // the rows a batch sent along asked for

  const FieldDesc& field(int i) const { return layout_.fields[static_cast<std::size_t>(i)]; }
  const std::vector<int>& keyFields(int key) const { return layout_.keys[static_cast<std::size_t>(key)].fields; }

  template <class F>
  void keepingError(F&& f) {
    const int code = errorCode();
    const std::string text = errorText();
    f();
    if (code == 0) {
      clearError();
    } else {
      setError(code, text);
    }
  }

  template <class R>
  R failed(R value) {
    if (conn_.broken() && (held_ || batch_)) keepingError([&] { held_ = batch_ = false; });
    // A failed statement ends the server's transaction, and with it the
    // snapshot: later reads must not pass for the same picture.
    if (snapshot_) {
      snapshot_ = false;
      keepingError([&] {
        if (!conn_.dropUnsent() && !conn_.broken()) conn_.command("ROLLBACK", Doing::Read);
      });
    }
    return value;
  }

  // A failed statement inside a hold or batch ends its transaction on the
  // server: roll it back here too, keeping the error that caused it.
  void abandonTransaction() {
    keepingError([&] {
      if (!conn_.broken()) conn_.command("ROLLBACK", Doing::Write);
      held_ = batch_ = false;
    });
  }

  // ---- checks

  // Open, and connected: a connection lost outside a transaction is made
  // anew (waiting for a restarting server up to the wait limit); within
  // one, the transaction is gone and that is an error.
  bool ready() {
    if (!open_) {
      setError(37);
      return false;
    }
    if (conn_.alive()) return true;
    if (held_ || batch_ || snapshot_) {
      held_ = batch_ = snapshot_ = false;
      setError(14, errtext::ConnectionLost);
      return false;
    }
    return conn_.reconnect() && announce();
  }

  // The station's shared lock (pg_schema.h), taken on every connection: a
  // mover replacing the site holds it for its transaction, and opening
  // waits for that up to the wait limit (then 32).
  bool announce() {
    const auto giveUp = std::chrono::steady_clock::now() + waitLimit();
    for (;;) {
      Result r = conn_.run(kStationLockSql, Params(), Doing::Open, Sent::Once);
      if (!r.ok()) return false;
      if (r.text(0, 0) == "t") return true;
      if (std::chrono::steady_clock::now() >= giveUp) {
        setError(32);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool requireKey(int key) {
    if (!open_) {
      setError(37);
      return false;
    }
    return checkKeyNumber(layout_, key);
  }
  bool requireImage(std::size_t size) { return checkImageSize(layout_, size); }
  bool requireFilter(const RowFilter& f) { return checkFilterFields(layout_, f); }

  // ---- queries

  bool keyValues(int key, ImageView image, std::vector<KeyValue>& out) const {
    out.clear();
    for (int i : keyFields(key)) {
      const FieldDesc& fd = field(i);
      const std::uint8_t* p = image.data() + fd.offset;
      KeyValue v;
      if (fd.kind == FieldKind::Real) {
        v.real = true;
        v.number = getReal(p);
        if (std::isnan(v.number)) {
          setError(13);
          return false;
        }
      } else {
        v.bytes.assign(reinterpret_cast<const char*>(p), static_cast<std::size_t>(fd.width));
      }
      out.push_back(std::move(v));
    }
    return true;
  }

  static void bindValue(Params& p, const KeyValue& v) {
    if (v.real) {
      p.real(v.number);
    } else {
      p.bytes(v.bytes);
    }
  }

  std::string orderBy(int key, bool descending) const {
    std::string s;
    const char* dir = descending ? " DESC" : "";
    for (int i : keyFields(key)) s += quoted(field(i).name) + dir + ", ";
    return s + "pos" + dir;
  }

  // The rows next to the point in one direction, nearest first: one
  // statement with a row-value comparison that the key's index answers.
  //
  // The limit is written into the statement when it is one of few values
  // (steps, batches, short skips): the server then plans the statement once
  // and keeps the plan. As a parameter it makes the server plan it afresh on
  // every run, which costs more than running it.
  bool seek(bool forward, const RowFilter& f, Cols what, int limit, Result& out) {
    if ((gap_.where == Point::Start && !forward) || (gap_.where == Point::End && forward)) return emptyResult(out);
    // The parameters: filter values, then the point's key values and
    // position, then the batch size.
    const PgSearchWay way = searchWay(f);
    Params p;
    bindPoint(p, f, way);
    const std::string& sql = seekText(forward, f, what, limit, p, way);
    out = conn_.run(sql, p, held_ ? Doing::Hold : Doing::Read);
    if (!out.ok()) return failed(false);
    return true;
  }

  // The statement of a seek from the point (see seek); adds the limit to `p`
  // (which holds the filter's and the point's values) when it is not
  // written into the text.
  const std::string& seekText(bool forward, const RowFilter& f, Cols what, int limit, Params& p, PgSearchWay way) {
    const bool fixedLimit = limit <= kMostRows && (limit <= kFixedSkips || what != Cols::Keys);
    const char* op = nullptr;
    if (gap_.where == Point::Before) op = forward ? ">=" : "<";
    if (gap_.where == Point::After) op = forward ? ">" : "<=";
    if (!fixedLimit) p.integer(limit);

    // The statement's text depends only on its shape, made once per shape:
    // a list's steps cost a lookup, not the building of the text.
    std::string shape;
    shape += forward ? 'F' : 'B';
    shape += static_cast<char>('0' + static_cast<int>(gap_.where));
    shape += static_cast<char>('0' + static_cast<int>(what));
    shape += (fixedLimit ? std::to_string(limit) : "n") + "/";
    shape += std::to_string(gap_.key);
    for (const auto& c : f.conditions()) shape += "," + std::to_string(c.field);
    shape += pgSearch(layout_, f.words(), 0, way).shape + (way == PgSearchWay::Index ? "x" : "");
    auto cached = seekSql_.find(shape);
    if (cached == seekSql_.end())
      cached = seekSql_.emplace(shape, seekSql(forward, op, f, what, fixedLimit ? limit : 0, way)).first;
    return cached->second;
  }

  // The filter's values: its fields' (STRING fields blank-filled to their
  // width), then its search words'.
  void bindFilter(Params& p, const RowFilter& f, const PgSearch& search) const {
    for (const auto& c : f.conditions()) {
      const FieldDesc& fd = field(c.field);
      if (fd.kind == FieldKind::Real) {
        p.real(c.number);
      } else {
        std::string padded = c.text.substr(0, static_cast<std::size_t>(fd.width));
        padded.resize(static_cast<std::size_t>(fd.width), ' ');
        p.bytes(padded);
      }
    }
    for (const std::string& v : search.values) p.bytes(v);
  }

  // The filter's values, then the point's key values and position (when
  // the point is by a record).
  void bindPoint(Params& p, const RowFilter& f, PgSearchWay way) const {
    bindFilter(p, f, pgSearch(layout_, f.words(), 0, way));
    if (gap_.where == Point::Before || gap_.where == Point::After) {
      for (const KeyValue& v : gap_.values) bindValue(p, v);
      p.integer(gap_.pos);
    }
  }

  // A limit of 0: the statement's last parameter.
  std::string seekSql(bool forward, const char* op, const RowFilter& f, Cols what, int limit, PgSearchWay way) const {
    std::string cols = "pos";
    if (what == Cols::RecordAndMemo) {
      cols = fullColumns_;
    } else if (what == Cols::Record) {
      cols = recordColumns_;
    } else {
      for (int i : keyFields(gap_.key)) cols += ", " + quoted(field(i).name);
    }
    std::string where;
    int n = 0;
    auto conj = [&](const std::string& c) { where += (where.empty() ? " WHERE " : " AND ") + c; };
    for (const auto& c : f.conditions()) {
      const FieldDesc& fd = field(c.field);
      conj(quoted(fd.name) + " = $" + std::to_string(++n) + sqlType(fd));
    }
    const bool viaIndex = !f.words().empty() && way == PgSearchWay::Index;
    if (!f.words().empty()) {
      const PgSearch search = pgSearch(layout_, f.words(), n + 1, way);
      conj(search.condition);
      n += static_cast<int>(search.values.size());
    }
    if (op) {
      std::string names, marks;
      for (int i : keyFields(gap_.key)) {
        names += quoted(field(i).name) + ", ";
        marks += "$" + std::to_string(++n) + sqlType(field(i)) + ", ";
      }
      conj("(" + names + "pos) " + op + " (" + marks + "$" + std::to_string(++n) + "::int8)");
    }
    // Few matches come from the index and are sorted: the fence (OFFSET 0)
    // keeps the server from walking the key's order instead, past every
    // record without the words, which it would take the words to be too
    // common for when it plans without their values.
    std::string sql = viaIndex ? "SELECT * FROM (SELECT " + cols + " FROM " + table_ + where + " OFFSET 0) AS few"
                               : "SELECT " + cols + " FROM " + table_ + where;
    sql += " ORDER BY " + orderBy(gap_.key, !forward);
    sql += limit > 0 ? " LIMIT " + std::to_string(limit) : " LIMIT $" + std::to_string(++n) + "::int8";
    return sql;
  }

  static bool emptyResult(Result& out) {
    out = Result();
    return true;
  }

  bool readOne(const std::string& sql, const Params& p, Image rec, Memo memo) {
    // While holding, what is read is locked too: the re-read, compare and
    // write of a form cannot interleave with another station's write.
    Result r = conn_.run(held_ ? sql + " FOR UPDATE" : sql, p, held_ ? Doing::Hold : Doing::Read);
    if (!r.ok()) {
      if (held_) abandonTransaction();
      return failed(false);
    }
    if (r.rows() == 0) {
      current_ = 0;  // nothing found: no record read earlier stands in for it
      setError(35);
      return false;
    }
    std::int64_t pos = 0;
    if (!rowPosition(r, 0, pos)) return false;
    readRow(r, 0, rec, memo);
    current_ = static_cast<RecPos>(pos);
    if (held_ && !batch_ && historyOn() && memo.size() == static_cast<std::size_t>(layout_.memoSize)) {
      heldVersion_.hold = holdSerial_;
      heldVersion_.pos = current_;
      heldVersion_.image.assign(rec.begin(), rec.end());
      heldVersion_.memo.assign(memo.begin(), memo.end());
    }
    clearError();
    return true;
  }

  bool rowPosition(const Result& r, int row, std::int64_t& pos) {
    pos = r.integer(row, 0);
    if (pos >= 1 && pos <= std::numeric_limits<RecPos>::max()) return true;
    setError(36);
    return false;
  }

  static void copyPadded(std::string_view v, std::uint8_t* out, std::size_t width) {
    const std::size_t n = std::min(v.size(), width);
    if (n) std::memcpy(out, v.data(), n);
    std::memset(out + n, ' ', width - n);
  }

  void readRow(const Result& r, int row, Image rec, Memo memo) const {
    const int fields = static_cast<int>(layout_.fields.size());
    for (int i = 0; i < fields; ++i) {
      const FieldDesc& fd = field(i);
      std::uint8_t* p = rec.data() + fd.offset;
      if (fd.kind == FieldKind::Real) {
        putReal(p, r.real(row, i + 1));
      } else {
        copyPadded(r.bytes(row, i + 1), p, static_cast<std::size_t>(fd.width));
      }
    }
    if (layout_.memoSize > 0 && !memo.empty() && r.columns() > fields + 1) readMemo(layout_, r, row, fields + 1, memo);
  }

  // The point after (forward) or before the row just read, from the stored
  // values themselves so that every step makes progress.
  void moveGap(const Result& r, int row, bool fullRow, bool forward, std::int64_t pos) {
    const auto& kf = keyFields(gap_.key);
    gap_.values.clear();
    for (std::size_t j = 0; j < kf.size(); ++j) {
      const int col = fullRow ? 1 + kf[j] : 1 + static_cast<int>(j);
      KeyValue v;
      if (field(kf[j]).kind == FieldKind::Real) {
        v.real = true;
        v.number = r.real(row, col);
      } else {
        v.bytes.assign(r.bytes(row, col));
      }
      gap_.values.push_back(std::move(v));
    }
    gap_.pos = pos;
    gap_.where = forward ? Point::After : Point::Before;
  }

  // ---- read-ahead

  // Reads the batch that follows the point, in the batch's direction and
  // with its filter, by one statement. False with the error set.
  bool fillBatch() {
    // The rows of the last batch stay, all handed out: a direct read of one
    // of them, or a step back over the last, is still answered from them.
    if (snapshot_ && ahead_.ended) return true;
    const bool sent = ahead_.nextSent;
    const int ask = sent ? ahead_.nextAsk : nextFillRows();
    ahead_.clearRows();
    if (sent) {
      switch (conn_.takeLater(ahead_.rows)) {
        case Connection::Later::Taken:
          filled(ask);
          askNextBatch();
          return true;
        case Connection::Later::Failed:
          ahead_.drop();
          return failed(false);
        case Connection::Later::None:
          break;  // dropped by a read meanwhile: read now
      }
    }
    const Cols cols = ahead_.withMemo() ? Cols::RecordAndMemo : Cols::Record;
    if (!seek(ahead_.forward(), ahead_.filter(), cols, ask, ahead_.rows)) {
      ahead_.drop();
      return false;
    }
    filled(ask);
    askNextBatch();
    return true;
  }

  // Inside a snapshot a walk's next batch is asked for as soon as a batch
  // arrives, from the point just past its last row (where the walk will be
  // when it needs the next): the server sends it while the program works
  // through this one, and a long walk waits for no round trip but the
  // first. Anything else sent on the connection meanwhile drops it.
  void askNextBatch() {
    if (!snapshot_ || ahead_.ended || ahead_.pickedOnly || ahead_.rows.rows() == 0) return;
    const int ask = nextFillRows();
    const Gap keep = gap_;
    const int last = ahead_.rows.rows() - 1;
    moveGap(ahead_.rows, last, true, ahead_.forward(), ahead_.rows.integer(last, 0));
    // The walk's first seek chose the way for its words: taken from there.
    const PgSearchWay way = searchWay(ahead_.filter());
    Params p;
    bindPoint(p, ahead_.filter(), way);
    const std::string sql = seekText(ahead_.forward(), ahead_.filter(),
                                     ahead_.withMemo() ? Cols::RecordAndMemo : Cols::Record, ask, p, way);
    gap_ = keep;
    // Not sent (the connection broke): the walk's next fill finds out.
    keepingError([&] { ahead_.nextSent = conn_.sendForLater(sql, p); });
    ahead_.nextAsk = ask;
  }

  // Inside a snapshot, with read-ahead on and the point set before a walk
  // forward, the walk's first batch goes along with a count asked before
  // it: the picture is the same, and a report or export saves a round trip.
  // The batch is read as a walk's first test would read it (with the memo);
  // a walk of another kind drops it. `p` keeps the step's parameters.
  bool batchAlong(std::vector<Connection::Step>& steps, Params& p) {
    if (!snapshot_ || !readAhead_ || !gap_.set || gap_.where == Point::End || ahead_.active()) return false;
    ahead_.start(true, RowFilter{}, layout_.memoSize > 0);
    const int ask = nextFillRows();
    alongAsk_ = ask;
    const Cols cols = ahead_.withMemo() ? Cols::RecordAndMemo : Cols::Record;
    bindPoint(p, RowFilter{}, PgSearchWay::Look);
    steps.push_back({seekText(true, RowFilter{}, cols, ask, p, PgSearchWay::Look), &p, Doing::Read, Sent::Prepared, {}});
    return true;
  }

  void tookBatch(Result& rows) {
    ahead_.clearRows();
    ahead_.rows = std::move(rows);
    filled(alongAsk_);
    askNextBatch();
  }

  // The bookkeeping of a batch just read, which asked for `ask` rows.
  void filled(int ask) {
    const Cols cols = ahead_.withMemo() ? Cols::RecordAndMemo : Cols::Record;
    const int got = ahead_.rows.rows();
    ahead_.ended = snapshot_ && got < ask;
    ahead_.seenRows += got;
    if (cols == Cols::RecordAndMemo) {
      const int memoCol = static_cast<int>(layout_.fields.size()) + 1;
      const int memoCols = static_cast<int>(memoColumns(layout_).size());
      for (int i = 0; i < got; ++i)
        for (int c = memoCol; c < memoCol + memoCols; ++c)
          ahead_.seenMemoBytes += static_cast<std::int64_t>(ahead_.rows.bytes(i, c).size());
    }
  }

  // How many rows the run's next batch asks for.
  int nextFillRows() {
    const std::size_t room = static_cast<std::size_t>(std::max(1, layout_.recordSize + (ahead_.withMemo() ? layout_.memoSize : 0)));
    std::size_t most = kMostBytes / room;
    int ask = 0;
    if (snapshot_) {
      ask = ahead_.nextFill(kMostRows, kMostSnapshotRows);
      if (ahead_.withMemo() && ahead_.seenRows > 0) {
        const std::size_t held = static_cast<std::size_t>(layout_.recordSize) +
                                 2 * static_cast<std::size_t>(ahead_.seenMemoBytes / ahead_.seenRows);
        most = std::min(kMostBytes / std::min(held, room), kMostSnapshotRoom / room);
      }
    } else {
      ask = ahead_.nextFill();
    }
    return std::max(1, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(ask), most)));
  }

  // A short skip back with read-ahead on, by one search: the records it
  // passes, whole, and the batch that follows the point it started from,
  // with the filter of the last step (a list backing up over a few records
  // to fill its page around the one it found). The steps forward after it
  // hand out the records passed that meet the filter, then that batch; a
  // step of another kind searches afresh as after any skip.
  int skipBackReadingOn(int want) {
    const RowFilter filter = lastFilter_;
    const bool withMemo = lastWithMemo_;
    ahead_.start(true, filter, withMemo);
    int ask = ahead_.nextFill();
    if (snapshot_) {
      // A scan's skip: its batch as large as a scan's first.
      const std::size_t room = static_cast<std::size_t>(std::max(1, layout_.recordSize + (withMemo ? layout_.memoSize : 0)));
      ask = std::max(1, static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(ask, kMostRows)), kMostBytes / room)));
    }
    const bool fixedLimit = ask <= kMostRows;
    Params p;
    bindPoint(p, filter, PgSearchWay::Look);  // never with words
    if (!fixedLimit) p.integer(ask);
    std::string shape = "S";
    shape += static_cast<char>('0' + static_cast<int>(gap_.where));
    shape += std::to_string(want) + "/" + (fixedLimit ? std::to_string(ask) : "n") + "/" + std::to_string(gap_.key);
    shape += withMemo ? "m" : "";
    for (const auto& c : filter.conditions()) shape += "," + std::to_string(c.field);
    auto cached = seekSql_.find(shape);
    if (cached == seekSql_.end())
      cached = seekSql_.emplace(shape, skipBackSql(filter, withMemo, want, fixedLimit ? ask : 0)).first;
    Result r = conn_.run(cached->second, p, Doing::Read);
    if (!r.ok()) {
      ahead_.drop();
      return failed(0);
    }
    // Columns: the record's (and the memo), then "passed over", then "meets
    // the filter".
    const int passedCol =
        static_cast<int>(layout_.fields.size()) + 1 + (withMemo ? static_cast<int>(memoColumns(layout_).size()) : 0);
    int moved = 0;
    while (moved < r.rows() && flag(r, moved, passedCol)) ++moved;
    if (!filter.empty()) {
      ahead_.pickedOnly = true;
      for (int i = 0; i < r.rows(); ++i)
        if (i >= moved || flag(r, i, passedCol + 1)) ahead_.picked.push_back(i);
    }
    if (moved > 0) {
      std::int64_t pos = 0;
      if (!rowPosition(r, 0, pos)) {
        ahead_.drop();
        return 0;
      }
      moveGap(r, 0, true, false, pos);
    }
    ahead_.rows = std::move(r);
    clearError();
    return moved;
  }

  static bool flag(const Result& r, int row, int col) {
    const std::string_view v = r.bytes(row, col);
    return !v.empty() && v[0] != 0;
  }

  // The skip's statement: the records before the point, nearest first, and
  // those after it that meet the filter, all in key order.
  std::string skipBackSql(const RowFilter& f, bool withMemo, int want, int limit) const {
    const bool after = gap_.where == Point::After;
    const std::string& cols = withMemo ? fullColumns_ : recordColumns_;
    std::string names, marks, meets;
    int n = 0;
    for (const auto& c : f.conditions()) {
      const FieldDesc& fd = field(c.field);
      meets += (meets.empty() ? "" : " AND ") + quoted(fd.name) + " = $" + std::to_string(++n) + sqlType(fd);
    }
    for (int i : keyFields(gap_.key)) {
      names += quoted(field(i).name) + ", ";
      marks += "$" + std::to_string(++n) + sqlType(field(i)) + ", ";
    }
    const std::string point = "(" + marks + "$" + std::to_string(++n) + "::int8)";
    const std::string rowValue = "(" + names + "pos)";
    const std::string lim = limit > 0 ? std::to_string(limit) : "$" + std::to_string(++n) + "::int8";
    return "SELECT " + cols + ", passed, meets FROM ((SELECT " + cols + ", true AS passed, " +
           (meets.empty() ? std::string("true") : "(" + meets + ")") + " AS meets FROM " + table_ + " WHERE " + rowValue +
           (after ? " <= " : " < ") + point + " ORDER BY " + orderBy(gap_.key, true) + " LIMIT " + std::to_string(want) +
           ") UNION ALL (SELECT " + cols + ", false, true FROM " + table_ + " WHERE " +
           (meets.empty() ? "" : meets + " AND ") + rowValue + (after ? " > " : " >= ") + point + " ORDER BY " +
           orderBy(gap_.key, false) + " LIMIT " + lim + ")) s ORDER BY " + orderBy(gap_.key, false);
  }

  // Inside a snapshot the batch holds a record as the server would give it
  // (the picture does not change, and this handle writes nothing): a direct
  // read of one of its records is answered from it.
  bool fromBatch(RecPos pos, Image rec, Memo memo) {
    const bool wantMemo = layout_.memoSize > 0 && !memo.empty();
    if (!snapshot_ || !ahead_.active() || ahead_.rows.rows() == 0 || (wantMemo && !ahead_.withMemo())) return false;
    if (ahead_.byPosition.empty())
      for (int i = 0; i < ahead_.rows.rows(); ++i) ahead_.byPosition.emplace(ahead_.rows.integer(i, 0), i);
    const auto at = ahead_.byPosition.find(pos);
    if (at == ahead_.byPosition.end()) return false;
    readRow(ahead_.rows, at->second, rec, memo);
    current_ = pos;
    clearError();
    return true;
  }

  // The batch's next record into the caller's buffers; the point moves past it.
  bool handOut(Image rec, Memo memo) {
    const int row = ahead_.row(ahead_.taken++);
    std::int64_t pos = 0;
    if (!rowPosition(ahead_.rows, row, pos)) return false;
    readRow(ahead_.rows, row, rec, memo);
    moveGap(ahead_.rows, row, true, ahead_.forward(), pos);
    current_ = static_cast<RecPos>(pos);
    clearError();
    return true;
  }

  // ---- writes

  // The fields in column order, then the memo. A NaN cannot be ordered in a
  // key: refused. A negative zero is stored as zero, and the image says so.
  bool bindRecord(Params& p, Image rec, MemoView memo) {
    for (const FieldDesc& fd : layout_.fields) {
      if (fd.kind == FieldKind::Real && std::isnan(getReal(rec.data() + fd.offset))) {
        setError(13);
        return false;
      }
    }
    for (const FieldDesc& fd : layout_.fields) {
      std::uint8_t* at = rec.data() + fd.offset;
      if (fd.kind == FieldKind::Real) {
        double d = getReal(at);
        if (d == 0.0) {
          d = 0.0;
          putReal(at, d);
        }
        p.real(d);
      } else {
        p.bytes(std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(fd.width)));
      }
    }
    if (layout_.memoSize > 0) bindMemo(layout_, memo, p);
    return true;
  }

  // A write outside a transaction waits for a held row no longer than the
  // wait limit.
  bool writeReady() { return held_ || batch_ || conn_.applyWaitLimit(Doing::Write) || failed(false); }

  bool writeFailed() {
    if (held_ || batch_) abandonTransaction();
    return false;
  }

  // A write; inside a hold (not a batch) its COMMIT goes with it, in one
  // round trip, and the hold ends. False with the error set.
  bool write(const std::string& sql, const Params& p, Result& out) {
    if (!held_ || batch_ || ownTransaction_) {
      out = conn_.run(sql, p, Doing::Write);
      return out.ok() || writeFailed();
    }
    std::vector<Connection::Step> steps(2);
    steps[0] = {sql, &p, Doing::Write, Sent::Prepared, {}};
    steps[1] = {"COMMIT", nullptr, Doing::Write, Sent::Once, {}};
    if (!conn_.runTogether(steps)) {
      abandonTransaction();
      return false;
    }
    held_ = false;
    out = std::move(steps[0].result);
    return true;
  }

  // ---- history

  bool historyOn() const { return layout_.history && historyWrites(); }

  // The entry's INSERT as steps. Inside a batch the counting triggers add
  // up the batch's changes as the file's: the entry is counted as its own
  // file's at once instead.
  void addEntrySteps(std::vector<Connection::Step>& steps, const Params& entry) {
    if (batch_) steps.push_back({"SET LOCAL deskwatch.batch = off", nullptr, Doing::Write, Sent::Once, {}});
    steps.push_back({historyInsertSql(*layout_.history->layout), &entry, Doing::Write, Sent::Prepared, {}});
    if (batch_) steps.push_back({kBatchCounting, nullptr, Doing::Write, Sent::Once, {}});
  }

  // Runs a write's statements inside the transaction its entry shares: the
  // caller's hold or batch, or one begun with them (ownTransaction_). With
  // `last` the write is complete: a transaction of its own or a hold ends
  // with a COMMIT sent along. Returns the index of the first given step
  // (after a BEGIN), or -1 with the error set and the transaction gone.
  int runWithEntry(std::vector<Connection::Step>& steps, bool last) {
    int first = 0;
    if (!held_ && !batch_ && !ownTransaction_) {
      if (!conn_.applyWaitLimit(Doing::Write)) {
        failed(false);
        return -1;
      }
      steps.insert(steps.begin(), Connection::Step{"BEGIN", nullptr, Doing::Write, Sent::Once, {}});
      ownTransaction_ = true;
      first = 1;
    }
    const bool commit = last && (ownTransaction_ || (held_ && !batch_));
    if (commit) steps.push_back({"COMMIT", nullptr, Doing::Write, Sent::Once, {}});
    if (steps.empty()) return first;
    if (!conn_.runTogether(steps)) {
      ownTransaction_ = false;
      abandonTransaction();
      return -1;
    }
    if (commit) ownTransaction_ = held_ = false;
    return first;
  }

  // A change or delete of the current record with its entry: the record as
  // it was (locked) and the write in one round trip, then the entry and the
  // COMMIT in another.
  bool changeWithEntry(std::string_view action, const std::string& sql, const Params& p, ImageView rec, MemoView memo) {
    // Inside a hold the record read last is locked as it was read: the
    // entry is made from it, and the write, the entry and the COMMIT go in
    // one round trip.
    if (held_ && !batch_ && heldVersion_.hold == holdSerial_ && heldVersion_.pos == current_) {
      Params entry;
      std::vector<Connection::Step> steps(1);
      steps[0] = {sql, &p, Doing::Write, Sent::Prepared, {}};
      if (historyParams(*layout_.history, {action, heldVersion_.image, heldVersion_.memo, rec, memo, {}}, entry))
        addEntrySteps(steps, entry);
      heldVersion_.hold = 0;
      if (runWithEntry(steps, true) < 0) return false;
      clearError();
      return true;
    }
    Params at;
    at.integer(current_);
    std::vector<Connection::Step> steps(2);
    steps[0] = {"SELECT " + fullColumns_ + " FROM " + table_ + " WHERE pos = $1::int8 FOR UPDATE", &at, Doing::Write,
                Sent::Prepared, {}};
    steps[1] = {sql, &p, Doing::Write, Sent::Prepared, {}};
    const int first = runWithEntry(steps, false);
    if (first < 0) return false;
    const Result& old = steps[static_cast<std::size_t>(first)].result;
    if (old.rows() == 0 || steps[static_cast<std::size_t>(first) + 1].result.affected() == 0) {
      // Deleted meanwhile by another station: nothing was written. A
      // transaction begun for it ends; a hold or batch goes on.
      if (ownTransaction_) {
        ownTransaction_ = false;
        conn_.command("ROLLBACK", Doing::Write);
      }
      setError(35);
      return false;
    }
    std::vector<std::uint8_t> before(static_cast<std::size_t>(layout_.recordSize)),
        beforeMemo(static_cast<std::size_t>(layout_.memoSize), ' ');
    readRow(old, 0, before, beforeMemo);
    Params entry;
    std::vector<Connection::Step> tail;
    if (historyParams(*layout_.history, {action, before, beforeMemo, rec, memo, {}}, entry)) addEntrySteps(tail, entry);
    if (runWithEntry(tail, true) < 0) return false;
    clearError();
    return true;
  }

  // Every record's entry as deleted, then the records.
  bool removeAllWithEntries() {
    std::vector<Connection::Step> steps(1);
    steps[0] = {"SELECT " + fullColumns_ + " FROM " + table_ + " ORDER BY pos FOR UPDATE", nullptr, Doing::Write,
                Sent::Once, {}};
    const int first = runWithEntry(steps, false);
    if (first < 0) return false;
    const Result& all = steps[static_cast<std::size_t>(first)].result;
    std::vector<Params> entries(static_cast<std::size_t>(all.rows()));
    std::vector<Connection::Step> tail;
    for (int row = 0; row < all.rows(); ++row) {
      std::vector<std::uint8_t> before(static_cast<std::size_t>(layout_.recordSize)),
          beforeMemo(static_cast<std::size_t>(layout_.memoSize), ' ');
      readRow(all, row, before, beforeMemo);
      if (historyParams(*layout_.history, {kHistoryDeleted, before, beforeMemo, {}, {}, {}}, entries[static_cast<std::size_t>(row)]))
        addEntrySteps(tail, entries[static_cast<std::size_t>(row)]);
    }
    tail.push_back({"DELETE FROM " + table_, nullptr, Doing::Write, Sent::Once, {}});
    if (runWithEntry(tail, true) < 0) return false;
    current_ = 0;
    clearError();
    return true;
  }

  // The companion's indexes with the file's.
  bool rebuildHistory() {
    const FileLayout& h = *layout_.history->layout;
    const int check = prepareHistoryTable(conn_, h);
    if (check != 0 && check != 46) {
      if (check > 0) setError(check);
      return false;
    }
    return rebuildIndexes(conn_, h, held_ || batch_);
  }

  // After a successful write: a hold ends with it (a batch goes on).
  bool finishWrite() {
    if (held_ && !batch_) {
      held_ = false;
      if (!conn_.command("COMMIT", Doing::Write)) {
        abandonTransaction();
        return false;
      }
    }
    clearError();
    return true;
  }
};

}  // namespace

std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, std::string conninfo, std::string path) {
  return std::make_unique<Store>(layout, std::move(conninfo), std::move(path));
}

}  // namespace dw::engine::pg
