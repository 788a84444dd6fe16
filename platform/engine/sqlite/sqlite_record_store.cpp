#include "platform/engine/sqlite/sqlite_record_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

#include "platform/engine/image_bytes.h"
#include "platform/engine/record_store.h"
#include "platform/engine/settings.h"
#include "platform/engine/sqlite/file_header.h"
#include "platform/engine/sqlite/history_table.h"
#include "platform/engine/sqlite/read_ahead.h"
#include "platform/engine/sqlite/schema.h"
#include "platform/engine/settings.h"
#include "platform/engine/sqlite/site_move.h"
#include "platform/engine/sqlite/search_index.h"
#include "platform/engine/sqlite/sqlite_glue.h"
#include "platform/error.h"
#include "platform/textfile.h"

namespace dw::engine::sqlite {
namespace {

enum class GapKind { None, Start, End, Before, After };

// The cursor's point between records: before or after (values, pos).
struct Gap {
  GapKind kind = GapKind::None;
  int key = -1;
  std::vector<Value> values;
  std::int64_t pos = 0;
};

// The searches a step is made of. SQLite uses the rowid at the end of an
// index for an equality-prefixed range but not inside a row-value range, so
// a step looks within the equal key value first (key = v AND pos > p) and
// then beyond it ((key) > (v)): two bounded index searches at most.
enum class Query : char {
  First = 'F',
  Last = 'L',
  SameGe = 'a',
  SameGt = 'b',
  SameLt = 'c',
  SameLe = 'd',
  BeyondGt = 'e',
  BeyondLt = 'f',
  Exact = 'x',
};

bool descending(Query q) {
  return q == Query::Last || q == Query::SameLt || q == Query::SameLe || q == Query::BeyondLt;
}

const char* comparison(Query q) {
  switch (q) {
    case Query::SameGe: return ">=";
    case Query::SameGt:
    case Query::BeyondGt: return ">";
    case Query::SameLt:
    case Query::BeyondLt: return "<";
    case Query::SameLe: return "<=";
    default: return "=";
  }
}

int execSql(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string parentDirectory(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class Store final : public RecordStore {
 public:
  Store(const FileLayout& l, std::string p) : layout_(l), path_(std::move(p)) {
    fullColumns = "pos";
    for (const FieldDesc& f : layout_.fields) fullColumns += ", " + f.name;
    if (layout_.memoSize > 0) fullColumns += ", memo";
    if (layout_.memoSize > 0 && layout_.memoHalves) fullColumns += ", memo_after";
  }
  ~Store() override { disconnect(); }

  const FileLayout& layout_;
  std::string path_;
  std::string fullColumns;
  sqlite3* db = nullptr;
  int stationLock = -1;  // the shared lock that tells a mover the folder is in use
  BusyWait busy;
  bool held_ = false;
  bool batch = false;
  bool snapshot_ = false;  // a read transaction kept across reads
  RecPos current = 0;
  Gap gap;
  bool readAhead_ = false;
  ReadAheadBatch ahead;
  std::unordered_map<std::string, sqlite3_stmt*> statements;

  int fieldCount() const { return static_cast<int>(layout_.fields.size()); }
  // The history companion's layout: the one this file writes, or this very
  // file when it is a companion.
  const FileLayout* historyLayout() const {
    if (layout_.history) return layout_.history->layout;
    return layout_.ownerLabel.empty() ? nullptr : &layout_;
  }
  const std::vector<int>& keyFields(int key) const { return layout_.keys[static_cast<std::size_t>(key)].fields; }

  // ---- connection

  // A station's shared lock on the folder of its data file, kept while the
  // file is open. A mover replacing the site holds it exclusively while it
  // puts the new files in place: opening waits for that, up to the wait
  // limit (then 32), rather than use a file being replaced. The
  // lock is on the folder, not the file: closing a descriptor of the file
  // itself would drop SQLite's own locks on it. 0, or the code (set).
  int lockAsStation() {
    const int fd = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;  // no folder: opening the file tells why
    // A mover holds it only while it puts the new files in place: moments.
    const auto giveUp = std::chrono::steady_clock::now() + waitLimit();
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK) {
        // A file system without such locks: nothing to announce with.
        ::close(fd);
        return 0;
      }
      if (std::chrono::steady_clock::now() >= giveUp) {
        ::close(fd);
        setError(32);
        return 32;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stationLock = fd;
    return 0;
  }
  void unlockAsStation() {
    if (stationLock >= 0) ::close(stationLock);
    stationLock = -1;
  }

  int connect(sqlite3** out, bool needIndexes) {
    int code = 0;
    if (out == &db && (code = lockAsStation()) != 0) return code;
    // A move into this folder that was cut off is undone first: the folder
    // then holds the site as it was before that move, never half of each.
    code = undoInterruptedMove(folderOf(path_));
    if (code == 0) code = connectLocked(out, needIndexes);
    if (code != 0 && out == &db) unlockAsStation();
    return code;
  }

  int connectLocked(sqlite3** out, bool needIndexes) {
    int code = checkFileHeader(path_);
    if (code != 0) {
      setError(code);
      return code;
    }
    // Reading a WAL database makes SQLite create its two companion files;
    // beside a file that turns out not to be ours, new ones are removed again.
    struct stat st {};
    const bool hadWal = ::stat((path_ + "-wal").c_str(), &st) == 0;
    const bool hadShm = ::stat((path_ + "-shm").c_str(), &st) == 0;
    auto refuse = [&](sqlite3* d) {
      sqlite3_close_v2(d);
      if (!hadWal && ::stat((path_ + "-wal").c_str(), &st) == 0 && st.st_size == 0) ::unlink((path_ + "-wal").c_str());
      if (!hadShm) ::unlink((path_ + "-shm").c_str());
    };
    sqlite3* d = nullptr;
    // A connection is only ever used by one thread at a time: without the
    // per-call mutex a long walk reads its columns a fifth faster.
    int rc = sqlite3_open_v2(path_.c_str(), &d, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      code = setSqliteError(d, rc, Doing::Open);
      sqlite3_close_v2(d);
      return code;
    }
    sqlite3_extended_result_codes(d, 1);
    sqlite3_db_config(d, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // Until we know the file is ours, closing must not checkpoint a WAL
    // into it.
    sqlite3_db_config(d, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_handler(d, &BusyWait::handler, &busy);

    int schemaRc = SQLITE_OK;
    // A file of ours from before the history gets its table first.
    if (const FileLayout* h = historyLayout()) schemaRc = addMissingHistoryTable(d, *h);
    int check = schemaRc == SQLITE_OK ? checkSchema(d, layout_, schemaRc) : -1;
    if (check == 0 && layout_.history) check = checkHistoryTable(d, *layout_.history->layout, schemaRc);
    if (check < 0 || check == 27 || (check == 46 && needIndexes)) {
      if (check < 0) {
        code = setSqliteError(d, schemaRc, Doing::Open);
      } else {
        code = check;
        setError(code);
      }
      // Only a file that is not ours: one of ours may be in use elsewhere.
      if (code == 27 || code == 36) {
        refuse(d);
      } else {
        sqlite3_close_v2(d);
      }
      return code;
    }
    if (sqlite3_db_readonly(d, "main") == 1) {
      sqlite3_close_v2(d);
      setError(5);
      return 5;
    }
    rc = execSql(d, "PRAGMA synchronous=FULL");
    if (rc == SQLITE_OK) rc = registerSearchFunction(d);
    if (rc != SQLITE_OK) {
      code = setSqliteError(d, rc, Doing::Open);
      sqlite3_close_v2(d);
      return code;
    }
    if (needIndexes && (code = addMissingSearchIndex(d)) != 0) {
      sqlite3_close_v2(d);
      return code;
    }
    sqlite3_db_config(d, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    *out = d;
    clearError();
    return 0;
  }

  // A file made before the search index gets it here, once: the first
  // station to open it builds it while the others wait for the file.
  int addMissingSearchIndex(sqlite3* d) {
    int rc = SQLITE_OK;
    int check = checkSearchIndex(d, layout_, rc);
    if (check == 1) {
      rc = execSql(d, "BEGIN IMMEDIATE");
      if (rc == SQLITE_OK) {
        check = checkSearchIndex(d, layout_, rc);
        if (check == 1) rc = rebuildSearchIndex(d, layout_, [&](int percent) { noticeIndexProgress(path_, percent); });
        if (check == 1) noticeIndexProgress(path_, -1);
        rc = rc == SQLITE_OK ? execSql(d, "COMMIT") : rc;
        if (rc != SQLITE_OK) execSql(d, "ROLLBACK");
        else if (check == 1) check = 0;
      }
    }
    if (check < 0 || rc != SQLITE_OK) return setSqliteError(d, rc, Doing::Open);
    if (check == 46) {
      setError(46);
      return 46;
    }
    // Records written by hand in great numbers (an import with the sqlite3
    // tool) would be looked at by every search until a save folds them in:
    // the opening folds them instead.
    std::int64_t noticed = 0;
    if (noticedRecords(d, layout_, noticed) == SQLITE_OK) foldNoticed(d, noticed);
    return 0;
  }

  // Once enough records written are noticed by the search index (`noticed`
  // of them), they go into its trigram table, in a transaction of their
  // own. Only a try: a file busy or read-only keeps them noticed, and
  // searches, which look at them, stay right until a later write folds
  // them in.
  void foldNoticed(sqlite3* d, std::int64_t noticed) {
    if (noticed < kFoldNoticed || execSql(d, "BEGIN IMMEDIATE") != SQLITE_OK) return;
    const bool tell = noticed > kIndexStretch;
    if (tell) noticeIndexProgress(path_, 0);
    const bool folded = foldNoticedRecords(d, layout_) == SQLITE_OK && execSql(d, "COMMIT") == SQLITE_OK;
    if (!folded) execSql(d, "ROLLBACK");
    if (tell) noticeIndexProgress(path_, -1);
  }

  void disconnect() {
    fewMatches_.clear();
    for (auto& [sql, st] : statements) sqlite3_finalize(st);
    statements.clear();
    if (db) {
      if (held_ || batch || snapshot_) execSql(db, "ROLLBACK");
      sqlite3_close_v2(db);
      db = nullptr;
    }
    unlockAsStation();
    held_ = batch = snapshot_ = false;
    current = 0;
    gap = Gap{};
    readAhead_ = false;
    ahead.drop();
  }

  // ---- checks

  bool requireOpen() {
    if (db) return true;
    setError(37);
    return false;
  }
  bool requireKey(int key) {
    return requireOpen() && checkKeyNumber(layout_, key);
  }
  bool requireImage(std::size_t size) { return checkImageSize(layout_, size); }
  bool requireFilter(const RowFilter& f) { return checkFilterFields(layout_, f); }

  // ---- statements

  sqlite3_stmt* statement(const std::string& cacheKey, const std::string& sql, int& rc) {
    auto it = statements.find(cacheKey);
    if (it != statements.end()) {
      rc = SQLITE_OK;
      return it->second;
    }
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(st);
      return nullptr;
    }
    statements.emplace(cacheKey, st);
    return st;
  }
  sqlite3_stmt* statement(const std::string& sql, int& rc) { return statement(sql, sql, rc); }

  std::string indexFor(int key, const RowFilter& f) const {
    if (!f.empty()) {
      std::vector<int> wanted;
      for (const auto& c : f.conditions()) wanted.push_back(c.field);
      std::sort(wanted.begin(), wanted.end());
      wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
      for (const FilteredIndexDesc& x : layout_.filteredIndexes) {
        std::vector<int> have = x.filterFields;
        std::sort(have.begin(), have.end());
        if (x.key == key && have == wanted) return x.name;
      }
    }
    return layout_.keys[static_cast<std::size_t>(key)].name;
  }

  // One row, or with `batched` as many as a last parameter asks for.
  // Few records hold the words: they are found through the search index and
  // sorted, instead of walking the key's index past all the others.
  static constexpr std::int64_t kFewMatches = 4000;
  std::unordered_map<std::string, bool> fewMatches_;  // by the index's MATCH text

  bool fewMatches(const RowFilter& f) {
    if (f.words().empty()) return false;
    const std::string match = searchMatch(f.words());
    if (match.empty()) return false;
    auto it = fewMatches_.find(match);
    if (it != fewMatches_.end()) return it->second;
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement("SELECT count(*) FROM (SELECT 1 FROM " + layout_.table + "_search WHERE " +
                                     layout_.table + "_search MATCH ? LIMIT " + std::to_string(kFewMatches + 1) + ")",
                                 rc);
    bool few = false;
    if (st) {
      StatementUse use(st);
      if (bindText(st, 1, match) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        few = sqlite3_column_int64(st, 0) <= kFewMatches;
    }
    fewMatches_.emplace(match, few);
    return few;
  }
  SearchSql searchFor(const RowFilter& f) { return searchSql(layout_, f.words(), fewMatches(f)); }

  std::string selectSql(Query q, int key, const RowFilter& f, bool fullRow, bool batched, const SearchSql& search) const {
    const bool few = search.shape.find('i') != std::string::npos;
    const auto& kf = keyFields(key);
    std::string cols = "pos";
    if (fullRow) {
      cols = fullColumns;
    } else {
      for (int i : kf) cols += ", " + layout_.fields[static_cast<std::size_t>(i)].name;
    }
    std::string where;
    auto conj = [&](const std::string& c) { where += (where.empty() ? " WHERE " : " AND ") + c; };
    for (const auto& c : f.conditions()) conj(layout_.fields[static_cast<std::size_t>(c.field)].name + " = ?");
    for (const std::string& c : search.conditions) conj(c);
    std::string names, marks;
    for (int i : kf) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += layout_.fields[static_cast<std::size_t>(i)].name;
      marks += "?";
    }
    switch (q) {
      case Query::SameGe:
      case Query::SameGt:
      case Query::SameLt:
      case Query::SameLe:
      case Query::Exact:
        for (int i : kf) conj(layout_.fields[static_cast<std::size_t>(i)].name + " = ?");
        if (q != Query::Exact) conj(std::string("pos ") + comparison(q) + " ?");
        break;
      case Query::BeyondGt:
      case Query::BeyondLt: conj("(" + names + ") " + comparison(q) + " (" + marks + ")"); break;
      case Query::First:
      case Query::Last: break;
    }
    const char* dir = descending(q) ? " DESC" : "";
    std::string order;
    for (int i : kf) order += layout_.fields[static_cast<std::size_t>(i)].name + dir + ", ";
    order += std::string("pos") + dir;
    const std::string access = few ? " NOT INDEXED" : " INDEXED BY " + indexFor(key, f);
    return "SELECT " + cols + " FROM " + layout_.table + access + where + " ORDER BY " +
           order + (batched ? " LIMIT ?" : " LIMIT 1");
  }

  sqlite3_stmt* selectStatement(Query q, int key, const RowFilter& f, bool fullRow, int& rc, bool batched = false) {
    std::string cacheKey;
    cacheKey += static_cast<char>(q);
    cacheKey += fullRow ? 'R' : 'K';
    if (batched) cacheKey += 'B';
    cacheKey += std::to_string(key);
    for (const auto& c : f.conditions()) cacheKey += "," + std::to_string(c.field);
    const SearchSql search = searchFor(f);
    cacheKey += search.shape;
    auto it = statements.find(cacheKey);
    if (it != statements.end()) {
      rc = SQLITE_OK;
      return it->second;
    }
    return statement(cacheKey, selectSql(q, key, f, fullRow, batched, search), rc);
  }

  Value filterValue(const RowFilter::Condition& c) const {
    const FieldDesc& fd = layout_.fields[static_cast<std::size_t>(c.field)];
    if (fd.kind == FieldKind::Real) return Value::ofReal(c.number);
    std::string padded = c.text.substr(0, static_cast<std::size_t>(fd.width));
    padded.resize(static_cast<std::size_t>(fd.width), ' ');
    return Value::ofText(padded);
  }

  // Key values from an image: the comparison values for a position or read.
  bool keyValues(int key, ImageView image, std::vector<Value>& out) const {
    out.clear();
    for (int i : keyFields(key)) {
      const FieldDesc& fd = layout_.fields[static_cast<std::size_t>(i)];
      const std::uint8_t* p = image.data() + fd.offset;
      if (fd.kind == FieldKind::Real) {
        const double d = getReal(p);
        if (std::isnan(d)) {
          setError(13);
          return false;
        }
        out.push_back(Value::ofReal(d));
      } else {
        out.push_back(Value::ofText(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(fd.width))));
      }
    }
    return true;
  }

  // Binds filter values, then the key values, then the position.
  int bindSelect(sqlite3_stmt* st, Query q, const RowFilter& f, const std::vector<Value>& values, std::int64_t pos) {
    int n = 1;
    int rc = SQLITE_OK;
    for (const auto& c : f.conditions()) {
      if ((rc = bindValue(st, n++, filterValue(c))) != SQLITE_OK) return rc;
    }
    for (const std::string& v : searchFor(f).values) {
      if ((rc = bindText(st, n++, v)) != SQLITE_OK) return rc;
    }
    if (q == Query::First || q == Query::Last) return rc;
    for (const Value& v : values) {
      if ((rc = bindValue(st, n++, v)) != SQLITE_OK) return rc;
    }
    if (q != Query::Exact && q != Query::BeyondGt && q != Query::BeyondLt) rc = sqlite3_bind_int64(st, n, pos);
    return rc;
  }

  // The searches that find the records next to the point, nearest first;
  // returns how many (0: none lies that way).
  int searchPlan(bool forward, Query plan[2]) const {
    int steps = 0;
    switch (gap.kind) {
      case GapKind::None: break;
      case GapKind::Start:
        if (forward) plan[steps++] = Query::First;
        break;
      case GapKind::End:
        if (!forward) plan[steps++] = Query::Last;
        break;
      case GapKind::Before:
        if (forward) {
          plan[steps++] = Query::SameGe;
          plan[steps++] = Query::BeyondGt;
        } else {
          if (gap.pos != kBeforeAll) plan[steps++] = Query::SameLt;
          plan[steps++] = Query::BeyondLt;
        }
        break;
      case GapKind::After:
        if (forward) {
          if (gap.pos != kAfterAll) plan[steps++] = Query::SameGt;
          plan[steps++] = Query::BeyondGt;
        } else {
          plan[steps++] = Query::SameLe;
          plan[steps++] = Query::BeyondLt;
        }
        break;
    }
    return steps;
  }

  // Runs the searches for the record next to the point. On SQLITE_ROW,
  // *out is the statement standing on that row (the caller resets it).
  int seek(bool forward, const RowFilter& f, bool fullRow, sqlite3_stmt** out) {
    Query plan[2];
    const int steps = searchPlan(forward, plan);
    for (int i = 0; i < steps; ++i) {
      int rc = SQLITE_OK;
      sqlite3_stmt* st = selectStatement(plan[i], gap.key, f, fullRow, rc);
      if (!st) return rc;
      rc = bindSelect(st, plan[i], f, gap.values, gap.pos);
      if (rc == SQLITE_OK) rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        *out = st;
        return rc;
      }
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_DONE;
  }

  // ---- rows

  bool rowPosition(sqlite3_stmt* st, std::int64_t& pos) {
    pos = sqlite3_column_int64(st, 0);
    if (pos >= 1 && pos <= std::numeric_limits<RecPos>::max()) return true;
    setError(36);
    return false;
  }

  void readRow(sqlite3_stmt* st, Image rec, Memo memo) const {
    for (int i = 0; i < fieldCount(); ++i) {
      const FieldDesc& fd = layout_.fields[static_cast<std::size_t>(i)];
      std::uint8_t* p = rec.data() + fd.offset;
      if (fd.kind == FieldKind::Real) {
        putReal(p, sqlite3_column_double(st, i + 1));
      } else {
        copyPadded(st, i + 1, p, static_cast<std::size_t>(fd.width));
      }
    }
    if (layout_.memoSize > 0 && !memo.empty()) {
      if (!layout_.memoHalves) {
        copyPadded(st, fieldCount() + 1, memo.data(), memo.size());
      } else {
        const std::size_t half = std::min(memo.size(), static_cast<std::size_t>(layout_.memoSize / 2));
        copyPadded(st, fieldCount() + 1, memo.data(), half);
        copyPadded(st, fieldCount() + 2, memo.data() + half, memo.size() - half);
      }
    }
  }

  // The columns the memo takes: none, one, or two for a memo of halves.
  int memoColumns() const { return layout_.memoSize == 0 ? 0 : layout_.memoHalves ? 2 : 1; }

  // A stored memo as one text: a memo of halves with its first half filled
  // up with blanks again, so that the second one starts where it belongs.
  std::string storedMemo(sqlite3_stmt* st) const {
    auto text = [&](int col) {
      const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
      return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
    };
    std::string memo = text(fieldCount() + 1);
    if (!layout_.memoHalves) return memo;
    const std::string after = text(fieldCount() + 2);
    if (after.empty()) return memo;
    memo.resize(static_cast<std::size_t>(layout_.memoSize / 2), ' ');
    return memo + after;
  }

  static void copyPadded(sqlite3_stmt* st, int col, std::uint8_t* out, std::size_t width) {
    const void* p = sqlite3_column_blob(st, col);
    std::size_t n = static_cast<std::size_t>(sqlite3_column_bytes(st, col));
    n = p ? std::min(n, width) : 0;
    if (n) std::memcpy(out, p, n);
    std::memset(out + n, ' ', width - n);
  }

  // The point after (forward) or before the row just read, from the stored
  // values themselves so that every step makes progress.
  void moveGap(sqlite3_stmt* st, bool fullRow, bool forward, std::int64_t pos) {
    const auto& kf = keyFields(gap.key);
    gap.values.clear();
    for (std::size_t j = 0; j < kf.size(); ++j) {
      const int col = fullRow ? 1 + kf[j] : 1 + static_cast<int>(j);
      gap.values.push_back(Value::fromColumn(st, col));
    }
    gap.pos = pos;
    gap.kind = forward ? GapKind::After : GapKind::Before;
  }

  bool step(bool forward, Image rec, Memo memo, const RowFilter& f) override {
    if (!requireOpen() || !requireImage(rec.size()) || !requireFilter(f)) return false;
    if (gap.kind == GapKind::None) {
      setError(33);
      return false;
    }
    if (readAhead_) {
      const bool wantMemo = layout_.memoSize > 0 && !memo.empty();
      if (!ahead.serves(forward, f, wantMemo)) ahead.start(forward, f, wantMemo);
      if (ahead.left() == 0 && !fillBatch()) return false;
      if (ahead.left() == 0) {
        setError(33);
        return false;
      }
      handOut(rec, memo);
      clearError();
      return true;
    }
    sqlite3_stmt* st = nullptr;
    const int rc = seek(forward, f, true, &st);
    if (rc == SQLITE_DONE) {
      setError(33);
      return false;
    }
    if (rc != SQLITE_ROW) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    StatementUse use(st);
    std::int64_t pos = 0;
    if (!rowPosition(st, pos)) return false;
    readRow(st, rec, memo);
    moveGap(st, true, forward, pos);
    current = static_cast<RecPos>(pos);
    clearError();
    return true;
  }

  // ---- read-ahead

  // Reads the batch that follows the point, in the batch's direction and
  // with its filter, in one read transaction. False with the error set.
  bool fillBatch() {
    Query plan[2];
    const int searches = searchPlan(ahead.forward(), plan);
    const auto& kf = keyFields(gap.key);
    const int want = ahead.beginFill(static_cast<std::size_t>(layout_.recordSize), kf.size());
    if (searches == 0) return true;
    const bool ownTransaction = !held_ && !batch && !snapshot_;
    int rc = ownTransaction ? execSql(db, "BEGIN") : SQLITE_OK;
    bool badRow = false;
    for (int i = 0; i < searches && rc == SQLITE_OK && !badRow && static_cast<int>(ahead.rows()) < want && !ahead.full();
         ++i) {
      sqlite3_stmt* st = selectStatement(plan[i], gap.key, ahead.filter(), true, rc, true);
      if (!st) break;
      StatementUse use(st);
      rc = bindSelect(st, plan[i], ahead.filter(), gap.values, gap.pos);
      if (rc == SQLITE_OK)
        rc = sqlite3_bind_int64(st, sqlite3_bind_parameter_count(st), want - static_cast<int>(ahead.rows()));
      while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::int64_t pos = 0;
        if (!rowPosition(st, pos)) {
          badRow = true;
          break;
        }
        std::uint8_t* image = ahead.addRow(pos);
        readRow(st, {image, static_cast<std::size_t>(layout_.recordSize)}, {});
        if (ahead.withMemo()) ahead.addMemo(storedMemo(st));
        for (int field : kf) ahead.addKey(Value::fromColumn(st, 1 + field));
        if (ahead.full()) break;
        rc = SQLITE_OK;
      }
      if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = SQLITE_OK;
    }
    if (ownTransaction && execSql(db, rc == SQLITE_OK && !badRow ? "COMMIT" : "ROLLBACK") != SQLITE_OK)
      execSql(db, "ROLLBACK");
    if (badRow || rc != SQLITE_OK) {
      if (!badRow) setSqliteError(db, rc, Doing::Read);
      ahead.drop();
      return false;
    }
    return true;
  }

  // The batch's next record into the caller's buffers; the point moves past it.
  void handOut(Image rec, Memo memo) {
    const std::size_t row = ahead.take();
    std::memcpy(rec.data(), ahead.image(row), rec.size());
    if (layout_.memoSize > 0 && !memo.empty()) {
      const std::string& text = ahead.memo(row);
      const std::size_t n = std::min(text.size(), memo.size());
      if (n) std::memcpy(memo.data(), text.data(), n);
      std::memset(memo.data() + n, ' ', memo.size() - n);
    }
    const Value* k = ahead.keys(row);
    gap.values.assign(k, k + keyFields(gap.key).size());
    gap.pos = ahead.position(row);
    gap.kind = ahead.forward() ? GapKind::After : GapKind::Before;
    current = static_cast<RecPos>(gap.pos);
  }

  std::int64_t countBefore(int key, ImageView image) override {
    if (!requireKey(key) || !requireImage(image.size())) return -1;
    std::vector<Value> values;
    if (!keyValues(key, image, values)) return -1;
    std::string names, marks;
    for (int i : keyFields(key)) {
      names += (names.empty() ? "" : ", ") + layout_.fields[static_cast<std::size_t>(i)].name;
      marks += marks.empty() ? "?" : ", ?";
    }
    int rc = SQLITE_OK;
    sqlite3_stmt* total = statement("SELECT count(*) FROM " + layout_.table, rc);
    sqlite3_stmt* atOrAfter =
        total ? statement("SELECT count(*) FROM " + layout_.table + " INDEXED BY " + layout_.keys[static_cast<std::size_t>(key)].name +
                              " WHERE (" + names + ") >= (" + marks + ")",
                          rc)
              : nullptr;
    if (!atOrAfter) {
      setSqliteError(db, rc, Doing::Read);
      return -1;
    }
    const bool ownTransaction = !held_ && !batch && !snapshot_;
    rc = ownTransaction ? execSql(db, "BEGIN") : SQLITE_OK;
    std::int64_t counts[2] = {0, 0};
    sqlite3_stmt* const queries[2] = {total, atOrAfter};
    for (int i = 0; i < 2 && rc == SQLITE_OK; ++i) {
      StatementUse use(queries[i]);
      for (std::size_t v = 0; v < values.size() && rc == SQLITE_OK && i == 1; ++v)
        rc = bindValue(queries[i], static_cast<int>(v) + 1, values[v]);
      if (rc == SQLITE_OK) rc = sqlite3_step(queries[i]);
      if (rc == SQLITE_ROW) {
        counts[i] = sqlite3_column_int64(queries[i], 0);
        rc = SQLITE_OK;
      }
    }
    if (ownTransaction && execSql(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK") != SQLITE_OK) execSql(db, "ROLLBACK");
    if (rc != SQLITE_OK) {
      setSqliteError(db, rc, Doing::Read);
      return -1;
    }
    clearError();
    return counts[0] - counts[1];
  }

  int skip(int n) override {
    if (!requireOpen()) return 0;
    // One record back over the record just handed out (a report re-reading
    // it): the batch hands it out again and goes on, instead of being
    // dropped and read anew from that record on.
    if (readAhead_ && ahead.active() && ahead.taken() > 0 && n == (ahead.forward() ? -1 : 1)) {
      const std::size_t row = ahead.giveBack();
      const Value* k = ahead.keys(row);
      gap.values.assign(k, k + keyFields(gap.key).size());
      gap.pos = ahead.position(row);
      gap.kind = ahead.forward() ? GapKind::Before : GapKind::After;
      clearError();
      return 1;
    }
    ahead.drop();
    const bool forward = n > 0;
    const RowFilter none;
    int moved = 0;
    while (moved < std::abs(n) && gap.kind != GapKind::None) {
      sqlite3_stmt* st = nullptr;
      const int rc = seek(forward, none, false, &st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        setSqliteError(db, rc, Doing::Read);
        return moved;
      }
      StatementUse use(st);
      std::int64_t pos = 0;
      if (!rowPosition(st, pos)) return moved;
      moveGap(st, false, forward, pos);
      ++moved;
    }
    clearError();
    return moved;
  }

  // True when no record lies beyond the point in that direction.
  bool atEnd(bool forward) override {
    if (!db || gap.kind == GapKind::None) return true;
    if (readAhead_ && ahead.active() && ahead.forward() == forward) {
      if (ahead.left() == 0 && !fillBatch()) return true;
      if (ahead.left() > 0 || ahead.filter().empty()) {
        clearError();
        return ahead.left() == 0;
      }
    }
    sqlite3_stmt* st = nullptr;
    const int rc = seek(forward, RowFilter{}, false, &st);
    if (rc == SQLITE_ROW) {
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      clearError();
      return false;
    }
    if (rc == SQLITE_DONE) {
      clearError();
    } else {
      setSqliteError(db, rc, Doing::Read);
    }
    return true;
  }

  bool setGap(int key, GapKind kind, ImageView image, std::int64_t pos, bool fromImage) {
    if (!requireKey(key)) return false;
    ahead.drop();
    Gap g;
    g.kind = kind;
    g.key = key;
    g.pos = pos;
    if (fromImage && (!requireImage(image.size()) || !keyValues(key, image, g.values))) return false;
    gap = std::move(g);
    clearError();
    return true;
  }

  bool readOne(sqlite3_stmt* st, Image rec, Memo memo) {
    StatementUse use(st);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
      current = 0;  // nothing found: no record read earlier stands in for it
      setError(35);
      return false;
    }
    if (rc != SQLITE_ROW) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    std::int64_t pos = 0;
    if (!rowPosition(st, pos)) return false;
    readRow(st, rec, memo);
    current = static_cast<RecPos>(pos);
    clearError();
    return true;
  }

  // ---- writes

  // Binds the fields (1..n) and the memo (n+1). A NaN cannot be ordered in
  // a key nor stored in a REAL column: refused. A negative zero is stored as
  // zero, and the image is made to say so.
  bool bindRecord(sqlite3_stmt* st, Image rec, MemoView memo) { return bindRecord(st, layout_, rec, memo); }
  bool bindRecord(sqlite3_stmt* st, const FileLayout& l, Image rec, MemoView memo) {
    const int fieldCount = static_cast<int>(l.fields.size());
    for (const FieldDesc& fd : l.fields) {
      if (fd.kind == FieldKind::Real && std::isnan(getReal(rec.data() + fd.offset))) {
        setError(13);
        return false;
      }
    }
    int rc = SQLITE_OK;
    for (int i = 0; i < fieldCount && rc == SQLITE_OK; ++i) {
      const FieldDesc& fd = l.fields[static_cast<std::size_t>(i)];
      std::uint8_t* p = rec.data() + fd.offset;
      if (fd.kind == FieldKind::Real) {
        double d = getReal(p);
        if (d == 0.0) {
          d = 0.0;
          putReal(p, d);
        }
        rc = sqlite3_bind_double(st, i + 1, d);
      } else {
        rc = bindText(st, i + 1, std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(fd.width)));
      }
    }
    if (rc == SQLITE_OK && l.memoSize > 0) {
      // Each text without its trailing blanks.
      const std::size_t size = std::min(memo.size(), static_cast<std::size_t>(l.memoSize));
      const std::size_t half = l.memoHalves ? std::min(size, static_cast<std::size_t>(l.memoSize / 2)) : size;
      const std::size_t ends[2] = {half, size};
      std::size_t from = 0;
      for (int part = 0; part < (l.memoHalves ? 2 : 1) && rc == SQLITE_OK; ++part) {
        std::size_t n = ends[part];
        while (n > from && memo[n - 1] == ' ') --n;
        rc = bindText(st, fieldCount + 1 + part, std::string_view(reinterpret_cast<const char*>(memo.data()) + from, n - from));
        from = ends[part];
      }
    }
    if (rc != SQLITE_OK) {
      setSqliteError(db, rc, Doing::Write);
      return false;
    }
    return true;
  }

  // After a successful write: a hold ends with it (a batch goes on).
  bool finishWrite() {
    if (held_ && !batch) {
      held_ = false;
      if (!commit()) return false;
    }
    foldNoticedIfMany();
    clearError();
    return true;
  }

  // After a write of ours is committed (the count asked by a kept
  // statement: this runs after every save).
  void foldNoticedIfMany() {
    if (!db || held_ || batch || !sqlite3_get_autocommit(db) || layout_.searchFields.empty()) return;
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement(noticedCountSql(layout_), rc);
    if (!st) return;
    std::int64_t noticed = 0;
    {
      StatementUse use(st);
      if (sqlite3_step(st) != SQLITE_ROW) return;
      noticed = sqlite3_column_int64(st, 0);
    }
    foldNoticed(db, noticed);
  }

  // Commits the transaction under way; a commit that fails rolls it back,
  // keeping the commit's error.
  bool commit() {
    const int rc = execSql(db, "COMMIT");
    if (rc == SQLITE_OK) return true;
    setSqliteError(db, rc, Doing::Write);
    execSql(db, "ROLLBACK");
    return false;
  }

  // The cached statement of a write; null with the error set.
  sqlite3_stmt* writeStatement(const std::string& cacheKey, const std::string& sql) {
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement(cacheKey, sql, rc);
    if (!st) setSqliteError(db, rc, Doing::Write);
    return st;
  }

  // Binds the statement's values (bind() false: not run) and runs it.
  template <class Bind>
  bool runWrite(sqlite3_stmt* st, Bind&& bind) {
    StatementUse use(st);
    if (!bind()) return false;
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      setSqliteError(db, rc, Doing::Write);
      return false;
    }
    return true;
  }

  static std::string insertSql(const FileLayout& l) {
    std::string cols, marks;
    for (const FieldDesc& f : l.fields) {
      cols += (cols.empty() ? "" : ", ") + f.name;
      marks += marks.empty() ? "?" : ", ?";
    }
    if (l.memoSize > 0) {
      cols += ", memo";
      marks += ", ?";
    }
    if (l.memoSize > 0 && l.memoHalves) {
      cols += ", memo_after";
      marks += ", ?";
    }
    return "INSERT INTO " + l.table + " (" + cols + ") VALUES (" + marks + ")";
  }
  std::string insertSql() const { return insertSql(layout_); }

  // ---- history

  bool historyOn() const { return layout_.history && historyWrites(); }

  // A write and its history entry as one: a transaction of its own, or a
  // savepoint inside the hold or batch under way (a failed entry then
  // undoes its write and leaves the hold as it was). Without history the
  // write is its own statement as ever.
  class WriteUnit {
   public:
    explicit WriteUnit(Store& s) : s_(s) {}
    ~WriteUnit() {
      if (own_ && !done_) execSql(s_.db, "ROLLBACK");
      if (saved_ && !done_) execSql(s_.db, "ROLLBACK TO history_write; RELEASE history_write");
    }
    WriteUnit(const WriteUnit&) = delete;
    WriteUnit& operator=(const WriteUnit&) = delete;
    bool begin() {
      if (!s_.historyOn()) return true;
      own_ = !s_.held_ && !s_.batch;
      saved_ = !own_;
      const int rc = execSql(s_.db, own_ ? "BEGIN IMMEDIATE" : "SAVEPOINT history_write");
      if (rc == SQLITE_OK) return true;
      own_ = saved_ = false;
      setSqliteError(s_.db, rc, Doing::Write);
      return false;
    }
    bool commit() {
      done_ = true;
      if (own_) return s_.commit();
      if (saved_) {
        const int rc = execSql(s_.db, "RELEASE history_write");
        if (rc != SQLITE_OK) {
          done_ = false;
          setSqliteError(s_.db, rc, Doing::Write);
          return false;
        }
      }
      return true;
    }

   private:
    Store& s_;
    bool own_ = false;
    bool saved_ = false;
    bool done_ = false;
  };

  // The record at pos as stored, into a full image and memo; false with
  // the error set when the read failed (a missing record is no error:
  // found stays false).
  bool readStored(std::int64_t pos, std::vector<std::uint8_t>& rec, std::vector<std::uint8_t>& memo, bool& found) {
    rec.assign(static_cast<std::size_t>(layout_.recordSize), 0);
    memo.assign(static_cast<std::size_t>(layout_.memoSize), ' ');
    found = false;
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement("history read", "SELECT " + fullColumns + " FROM " + layout_.table + " WHERE pos = ?", rc);
    if (!st) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    StatementUse use(st);
    sqlite3_bind_int64(st, 1, pos);
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      readRow(st, rec, memo);
      found = true;
      return true;
    }
    if (rc == SQLITE_DONE) return true;
    setSqliteError(db, rc, Doing::Read);
    return false;
  }

  // The history entry of one change, when it changed anything.
  bool writeHistory(std::string_view action, ImageView before, MemoView beforeMemo, ImageView after,
                    MemoView afterMemo) {
    const HistoryDesc& h = *layout_.history;
    std::vector<std::uint8_t> image, memo;
    if (!h.entry({action, before, beforeMemo, after, afterMemo, {}}, image, memo)) return true;
    if (image.size() != static_cast<std::size_t>(h.layout->recordSize)) {
      setError(47);
      return false;
    }
    sqlite3_stmt* st = writeStatement("history insert", insertSql(*h.layout));
    return st && runWrite(st, [&] { return bindRecord(st, *h.layout, image, memo); });
  }

  std::string updateSql() const {
    std::string sets;
    for (const FieldDesc& f : layout_.fields) sets += (sets.empty() ? "" : ", ") + f.name + " = ?";
    if (layout_.memoSize > 0) sets += ", memo = ?";
    if (layout_.memoSize > 0 && layout_.memoHalves) sets += ", memo_after = ?";
    return "UPDATE " + layout_.table + " SET " + sets + " WHERE pos = ?";
  }

  bool add(Image rec, MemoView memo) override {
    if (!requireOpen() || !requireImage(rec.size())) return false;
    ahead.drop();
    WriteUnit unit(*this);
    if (!unit.begin()) return false;
    sqlite3_stmt* st = writeStatement("insert", insertSql());
    if (!st || !runWrite(st, [&] { return bindRecord(st, rec, memo); })) return false;
    const std::int64_t pos = sqlite3_last_insert_rowid(db);
    if (pos > std::numeric_limits<RecPos>::max()) {
      // Positions are 32-bit numbers; a file that has used them all up
      // takes no more records.
      deleteAt(pos);
      setError(14, "FILE IS FULL");
      return false;
    }
    if (historyOn() && !writeHistory(kHistoryAdded, {}, {}, rec, memo)) return false;
    if (!unit.commit()) return false;
    current = static_cast<RecPos>(pos);
    return finishWrite();
  }

  bool put(Image rec, MemoView memo) override {
    if (!requireOpen() || !requireImage(rec.size())) return false;
    ahead.drop();
    if (current == 0) {
      setError(33);
      return false;
    }
    WriteUnit unit(*this);
    if (!unit.begin()) return false;
    std::vector<std::uint8_t> before, beforeMemo;
    bool found = false;
    if (historyOn() && !readStored(current, before, beforeMemo, found)) return false;
    sqlite3_stmt* st = writeStatement("update", updateSql());
    if (!st || !runWrite(st, [&] {
          if (!bindRecord(st, rec, memo)) return false;
          sqlite3_bind_int64(st, fieldCount() + memoColumns() + 1, current);
          return true;
        }))
      return false;
    if (sqlite3_changes(db) == 0) {
      setError(35);
      return false;
    }
    if (historyOn() && !writeHistory(kHistoryChanged, before, beforeMemo, rec, memo)) return false;
    if (!unit.commit()) return false;
    return finishWrite();
  }

  bool remove() override {
    if (!requireOpen()) return false;
    ahead.drop();
    if (current == 0) {
      setError(33);
      return false;
    }
    WriteUnit unit(*this);
    if (!unit.begin()) return false;
    std::vector<std::uint8_t> before, beforeMemo;
    bool found = false;
    if (historyOn() && !readStored(current, before, beforeMemo, found)) return false;
    if (!deleteAt(current)) return false;
    if (sqlite3_changes(db) == 0) {
      setError(35);
      return false;
    }
    if (historyOn() && !writeHistory(kHistoryDeleted, before, beforeMemo, {}, {})) return false;
    if (!unit.commit()) return false;
    current = 0;
    return finishWrite();
  }

  bool removeAll() override {
    if (!requireOpen()) return false;
    ahead.drop();
    WriteUnit unit(*this);
    if (!unit.begin()) return false;
    if (historyOn() && !historyOfRemoveAll()) return false;
    sqlite3_stmt* st = writeStatement("delete all", "DELETE FROM " + layout_.table);
    if (!st || !runWrite(st, [] { return true; })) return false;
    if (!unit.commit()) return false;
    current = 0;
    return finishWrite();
  }

  // Every record's entry as deleted, before they all go.
  bool historyOfRemoveAll() {
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement("history all", "SELECT " + fullColumns + " FROM " + layout_.table + " ORDER BY pos", rc);
    if (!st) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    std::vector<std::vector<std::uint8_t>> records, memos;
    {
      StatementUse use(st);
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        records.emplace_back(static_cast<std::size_t>(layout_.recordSize), 0);
        memos.emplace_back(static_cast<std::size_t>(layout_.memoSize), ' ');
        readRow(st, records.back(), memos.back());
      }
    }
    if (rc != SQLITE_DONE) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (!writeHistory(kHistoryDeleted, records[i], memos[i], {}, {})) return false;
    }
    return true;
  }

  // Deletes the record at pos (none there is no error: see sqlite3_changes).
  bool deleteAt(std::int64_t pos) {
    sqlite3_stmt* st = writeStatement("delete", "DELETE FROM " + layout_.table + " WHERE pos = ?");
    return st && runWrite(st, [&] { return sqlite3_bind_int64(st, 1, pos) == SQLITE_OK; });
  }

  // ---- create and rebuild

  bool create() override {
    if (db) {
      setError(51);
      return false;
    }
    if (undoInterruptedMove(folderOf(path_)) != 0) return false;
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
      clearError();
      return true;
    }
    // Built under a temporary name and linked into place in one step, so
    // another process never sees a half-made file, and a file that another
    // process created a moment ago is never replaced.
    std::string tmp = path_ + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
      setError(codeForErrno(errno));
      return false;
    }
    ::close(fd);
    const int code = buildEmptyDatabase(tmp);
    if (code == 0) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      ::chmod(tmp.c_str(), 0666 & ~mask);
    }
    int linkCode = code;
    if (code == 0 && ::link(tmp.c_str(), path_.c_str()) != 0 && errno != EEXIST) {
      const int err = errno;
      // Some file systems have no hard links: fall back to a rename, which
      // cannot replace a file that is not there.
      if ((err == EPERM || err == ENOTSUP || err == ENOSYS) && ::stat(path_.c_str(), &st) != 0 &&
          ::rename(tmp.c_str(), path_.c_str()) == 0) {
        linkCode = 0;
      } else {
        linkCode = codeForErrno(err);
      }
    }
    ::unlink(tmp.c_str());
    ::unlink((tmp + "-wal").c_str());
    ::unlink((tmp + "-shm").c_str());
    if (linkCode != 0) {
      setError(linkCode);
      return false;
    }
    const int dfd = ::open(parentDirectory(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    clearError();
    return true;
  }

  int buildEmptyDatabase(const std::string& file) {
    sqlite3* d = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &d, SQLITE_OPEN_READWRITE, nullptr);
    int code = 0;
    auto fail = [&](int r) {
      code = setSqliteError(d, r, Doing::Write);
      return code;
    };
    if (rc != SQLITE_OK) {
      fail(rc);
      sqlite3_close_v2(d);
      return code;
    }
    sqlite3_extended_result_codes(d, 1);
    std::string schema = "BEGIN IMMEDIATE; " + tableSql(layout_) + "; " + identityTableSql() + "; ";
    for (const auto& [name, sql] : indexSql(layout_)) schema += sql + "; ";
    for (const SearchObject& o : searchIndexObjects(layout_)) schema += o.sql + "; ";
    if (layout_.history) {
      for (const std::string& sql : historyTableSql(*layout_.history->layout)) schema += sql + "; ";
    }
    if ((rc = execSql(d, "PRAGMA journal_mode=WAL")) != SQLITE_OK || (rc = execSql(d, "PRAGMA synchronous=FULL")) != SQLITE_OK ||
        (rc = execSql(d, schema.c_str())) != SQLITE_OK) {
      fail(rc);
      sqlite3_close_v2(d);
      return code;
    }
    sqlite3_stmt* st = nullptr;
    const std::string mark = std::string("INSERT INTO ") + kIdentityTable + " (item, value) VALUES (?, ?)";
    rc = sqlite3_prepare_v2(d, mark.c_str(), -1, &st, nullptr);
    const std::pair<const char*, std::string> rows[] = {{"format", kFormatMark}, {"file", identityLabel(layout_)}};
    for (const auto& [item, value] : rows) {
      if (rc != SQLITE_OK) break;
      sqlite3_bind_text(st, 1, item, -1, SQLITE_STATIC);
      bindText(st, 2, value);
      rc = sqlite3_step(st);
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (rc == SQLITE_OK) rc = execSql(d, "COMMIT");
    if (rc != SQLITE_OK) fail(rc);
    // Closing checkpoints the WAL into the file and removes it.
    rc = sqlite3_close_v2(d);
    if (code == 0 && rc != SQLITE_OK) {
      code = 14;
      setError(code);
    }
    return code;
  }

  bool rebuildKeys() override {
    ahead.drop();
    sqlite3* d = db;
    if (!d && connect(&d, false) != 0) return false;
    const bool inTransaction = held_ || batch;
    int rc = inTransaction ? SQLITE_OK : execSql(d, "BEGIN IMMEDIATE");
    auto indexes = indexSql(layout_);
    if (layout_.history) {
      for (auto& i : indexSql(*layout_.history->layout)) indexes.push_back(std::move(i));
    }
    for (const auto& [name, sql] : indexes) {
      if (rc != SQLITE_OK) break;
      rc = execSql(d, ("DROP INDEX IF EXISTS " + name).c_str());
      if (rc == SQLITE_OK) rc = execSql(d, sql.c_str());
    }
    if (rc == SQLITE_OK) rc = rebuildSearchIndex(d, layout_, [&](int percent) { noticeIndexProgress(path_, percent); });
    noticeIndexProgress(path_, -1);
    if (rc == SQLITE_OK && !inTransaction) rc = execSql(d, "COMMIT");
    if (rc != SQLITE_OK) {
      setSqliteError(d, rc, Doing::Write);
      if (!inTransaction) execSql(d, "ROLLBACK");
    } else {
      clearError();
    }
    if (d != db) sqlite3_close_v2(d);
    return rc == SQLITE_OK;
  }

  // ---- the contract

  const FileLayout& layout() const override { return layout_; }
  const std::string& path() const override { return path_; }
  bool onDisk() const override { return true; }

  bool setPoint(int key, Point where, ImageView image, std::int64_t pos) override {
    switch (where) {
      case Point::Start: return setGap(key, GapKind::Start, {}, 0, false);
      case Point::End: return setGap(key, GapKind::End, {}, 0, false);
      case Point::Before: return setGap(key, GapKind::Before, image, pos, true);
      case Point::After: return setGap(key, GapKind::After, image, pos, true);
    }
    return false;
  }

  bool open() override {
    if (db) {
      setError(51);
      return false;
    }
    return connect(&db, true) == 0;
  }

  void close() override {
    disconnect();
    clearError();
  }

  bool isOpen() const override { return db != nullptr; }

  void setReadAhead(bool on, int firstRows) override {
    readAhead_ = on;
    ahead.setFirstRows(firstRows);
    ahead.drop();
  }

  bool readAhead() const override { return readAhead_; }

  // The read transaction starts with its first read, not with BEGIN: the
  // read in the same call fixes the moment here.
  bool beginSnapshot() override {
    if (!requireOpen()) return false;
    if (held_ || batch || snapshot_) {
      setError(5);
      return false;
    }
    ahead.drop();
    const int rc = execSql(db, ("BEGIN; SELECT 1 FROM " + layout_.table + " LIMIT 1").c_str());
    if (rc != SQLITE_OK) {
      setSqliteError(db, rc, Doing::Read);
      if (!sqlite3_get_autocommit(db)) execSql(db, "ROLLBACK");
      return false;
    }
    snapshot_ = true;
    clearError();
    return true;
  }

  bool endSnapshot() override {
    ahead.drop();
    if (!db || !snapshot_) {
      clearError();
      return true;
    }
    snapshot_ = false;
    const int rc = execSql(db, "COMMIT");
    if (rc != SQLITE_OK) {
      setSqliteError(db, rc, Doing::Read);
      execSql(db, "ROLLBACK");
      return false;
    }
    clearError();
    return true;
  }

  bool inSnapshot() const override { return snapshot_; }

  bool getByKey(int key, ImageView keyImage, Image record, Memo memo) override {
    if (!requireKey(key) || !requireImage(keyImage.size()) || !requireImage(record.size()))
      return false;
    std::vector<Value> values;
    if (!keyValues(key, keyImage, values)) return false;
    int rc = SQLITE_OK;
    sqlite3_stmt* st = selectStatement(Query::Exact, key, RowFilter{}, true, rc);
    if (!st) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    rc = bindSelect(st, Query::Exact, RowFilter{}, values, 0);
    if (rc != SQLITE_OK) {
      sqlite3_clear_bindings(st);
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    return readOne(st, record, memo);
  }

  bool getByPosition(RecPos pos, Image record, Memo memo) override {
    if (!requireOpen() || !requireImage(record.size())) return false;
    if (pos <= 0) {
      current = 0;
      setError(35);
      return false;
    }
    int rc = SQLITE_OK;
    sqlite3_stmt* st =
        statement("SELECT " + fullColumns + " FROM " + layout_.table + " WHERE pos = ?", rc);
    if (!st) {
      setSqliteError(db, rc, Doing::Read);
      return false;
    }
    sqlite3_bind_int64(st, 1, pos);
    return readOne(st, record, memo);
  }

  RecPos position() const override { return current; }

  void resetPosition() override { current = 0; }

  std::int64_t count() override {
    if (!requireOpen()) return -1;
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement("SELECT count(*) FROM " + layout_.table, rc);
    if (!st) {
      setSqliteError(db, rc, Doing::Read);
      return -1;
    }
    StatementUse use(st);
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      setSqliteError(db, rc, Doing::Read);
      return -1;
    }
    clearError();
    return sqlite3_column_int64(st, 0);
  }

  bool searches() const override { return !layout_.searchFields.empty(); }

  std::int64_t count(const RowFilter& f, std::int64_t upTo) override {
    if (f.empty()) return count();
    std::string where;
    for (const auto& c : f.conditions())
      where += (where.empty() ? " WHERE " : " AND ") + layout_.fields[static_cast<std::size_t>(c.field)].name + " = ?";
    // Driven by the index where it can look the words up: the count stops at
    // upTo without the index handing over every match first.
    const std::string match = searchMatch(f.words());
    const SearchSql search = searchSql(layout_, f.words(), false);
    // The MATCH text's parameter stands first, in the FROM clause. The
    // candidates lead (CROSS JOIN keeps them outside): the planner knows
    // nothing of how few records are noticed.
    std::string from = layout_.table;
    if (!match.empty())
      from = searchCandidates(layout_) + " AS found CROSS JOIN " + layout_.table + " ON " + layout_.table +
             ".pos = found.pos";
    std::vector<std::string> values;
    if (!f.words().empty())
      for (std::size_t i = 0; i < search.conditions.size(); ++i) {
        where += (where.empty() ? " WHERE " : " AND ") + search.conditions[i];
        values.push_back(search.values[i]);
      }
    int rc = SQLITE_OK;
    sqlite3_stmt* st = statement("SELECT count(*) FROM (SELECT 1 FROM " + from + where + " LIMIT ?)", rc);
    if (!st) {
      setSqliteError(db, rc, Doing::Read);
      return -1;
    }
    StatementUse use(st);
    int n = 1;
    if (!match.empty()) rc = bindText(st, n++, match);
    for (const auto& c : f.conditions())
      if (rc == SQLITE_OK) rc = bindValue(st, n++, filterValue(c));
    for (const std::string& v : values)
      if (rc == SQLITE_OK) rc = bindText(st, n++, v);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(st, n, upTo);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      setSqliteError(db, rc, Doing::Read);
      return -1;
    }
    clearError();
    return sqlite3_column_int64(st, 0);
  }

  bool hold() override {
    if (!requireOpen()) return false;
    ahead.drop();
    if (!held_ && !batch) {
      const int rc = execSql(db, "BEGIN IMMEDIATE");
      if (rc != SQLITE_OK) {
        setSqliteError(db, rc, Doing::Hold);
        return false;
      }
      held_ = true;
    }
    clearError();
    return true;
  }

  bool release() override {
    ahead.drop();
    if (held_ && !batch) {
      held_ = false;
      if (!commit()) return false;
    }
    clearError();
    return true;
  }

  bool held() const override { return held_; }

  bool beginBatch() override {
    if (!requireOpen()) return false;
    ahead.drop();
    if (!batch) {
      if (!held_) {
        const int rc = execSql(db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) {
          setSqliteError(db, rc, Doing::Write);
          return false;
        }
      }
      batch = true;
      held_ = false;
    }
    clearError();
    return true;
  }

  bool commitBatch() override {
    if (!requireOpen()) return false;
    ahead.drop();
    if (batch) {
      batch = false;
      if (!commit()) return false;
      foldNoticedIfMany();
    }
    clearError();
    return true;
  }

  std::int64_t workSteps() const override {
    std::int64_t total = 0;
    for (const auto& [sql, st] : statements) total += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
    return total;
  }
};

}  // namespace

std::unique_ptr<RecordStore> makeStore(const FileLayout& layout, std::string path) {
  return std::make_unique<Store>(layout, std::move(path));
}

}  // namespace dw::engine::sqlite
