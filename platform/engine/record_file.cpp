/*
 * Forwards each operation to the file's RecordStore through guarded(), which turns an allocation
 * failure into error 8 and any other standard exception into 14 and returns the call's failure
 * value. Holds and writes are first checked against an open snapshot and a read-only layout, and
 * refused with 5. A store built from a layout follows the database setting: chosen() remakes it
 * before open, create or rebuild when the setting changed while the file was closed, whereas a
 * store given by the caller stays fixed. Snapshot's destructor ends a begun snapshot but keeps the
 * error its reads left.
 */
#include "platform/engine/record_file.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/engine/engine_choice.h"
#include "platform/engine/record_store.h"
#include "platform/error.h"

namespace dw::engine {
namespace {

// Exceptions (allocation failures) stop at the engine's edge.
template <class R, class F>
R guarded(R onFailure, F&& f) {
  // f's result must convert to R; when f throws, the error is set here and onFailure is what the
  // caller gets.
  try {
    return f();
  } catch (const std::bad_alloc&) {
    // bad_alloc is caught before std::exception, which it derives from; in the other order an
    // out-of-memory would report 14.
    setError(8);
  } catch (const std::exception&) {
    setError(14);
  }
  return onFailure;
}

// Reading from a snapshot: writes and holds wait for its end.
bool refusedInSnapshot(const RecordStore& store) {
  // Outside a snapshot no error is set here; the store's own call sets it.
  if (!store.inSnapshot()) return false;
  setError(5);
  return true;
}

// A file that only the engine writes (a history companion) refuses the
// writes of programs as a snapshot does.
bool refusedReadOnly(const RecordStore& store, bool writesAllowed) {
  // A read-only layout still passes once allowWrites() was called on this handle.
  if (!store.layout().readOnly || writesAllowed) return false;
  setError(5);
  return true;
}

// A search asked of an engine that keeps no search index is refused rather
// than answered with every record.
bool searchable(const RecordStore& store, const RowFilter& filter) {
  // A filter without words passes on every engine; only words need an engine that keeps a search
  // index.
  if (filter.words().empty() || store.searches()) return true;
  setError(56, "SEARCH NOT AVAILABLE ON THIS DATABASE");
  return false;
}

}  // namespace

std::int64_t RecordStore::count(const RowFilter& filter, std::int64_t) {
  // An empty filter falls back to the plain count; any condition or words is refused with 56, and
  // the upper bound is unused.
  if (filter.empty()) return count();
  setError(56, "SEARCH NOT AVAILABLE ON THIS DATABASE");
  return -1;
}

RecordFile::RecordFile(const FileLayout& layout) : RecordFile(layout, layout.fileName) {}
// store_ is declared last, so path_ and setting_ are already set when makeStore reads them.
RecordFile::RecordFile(const FileLayout& layout, std::string path)
    : layout_(&layout), path_(std::move(path)), setting_(databaseSetting()),
      store_(makeStore(layout, path_, setting_)) {}
// layout_ and path_ are initialised before store_, so they read the store before it is moved from.
RecordFile::RecordFile(std::unique_ptr<RecordStore> store)
    : layout_(&store->layout()), path_(store->path()), fixed_(true), store_(std::move(store)) {}
RecordFile::~RecordFile() = default;

const FileLayout& RecordFile::layout() const { return *layout_; }
const std::string& RecordFile::path() const { return path_; }
bool RecordFile::onDisk() const { return store_->onDisk(); }
std::string RecordFile::shownName() const {
  // A fixed store never recorded a setting, so the current one names the file.
  return onDisk() ? path_ : shownFileName(*layout_, path_, fixed_ ? databaseSetting() : setting_);
}

// A closed file follows the setting as it is when it is opened, created or
// rebuilt, so a program (or a test) that changes it meanwhile is obeyed.
RecordStore& RecordFile::chosen() {
  // An open store, or one the caller gave, is never replaced; an unchanged setting keeps the
  // existing store.
  if (!fixed_ && !store_->isOpen()) {
    std::string setting = databaseSetting();
    if (setting != setting_) {
      store_ = makeStore(*layout_, path_, setting);
      setting_ = std::move(setting);
    }
  }
  return *store_;
}

bool RecordFile::open() {
  // Only open, create and rebuildKeys go through chosen(); every other call acts on store_ as it
  // stands.
  return guarded(false, [&] { return chosen().open(); });
}
bool RecordFile::create() {
  // A companion is made with the file it lives in, never on its own.
  if (!layout_->ownerLabel.empty()) {
    setError(5);
    return false;
  }
  return guarded(false, [&] { return chosen().create(); });
}
bool RecordFile::rebuildKeys() {
  if (refusedInSnapshot(*store_)) return false;
  return guarded(false, [&] { return chosen().rebuildKeys(); });
}
void RecordFile::close() {
  // Clearing afterwards makes closing a closed file succeed, whatever the store set.
  store_->close();
  clearError();
}
bool RecordFile::isOpen() const { return store_->isOpen(); }

bool RecordFile::setStart(int key) {
  // Start and End need no image or position; the forms of setBefore and setAfter without a
  // position pass kBeforeAll or kAfterAll, placing the point around every record with that value.
  return guarded(false, [&] { return store_->setPoint(key, Point::Start, {}, 0); });
}
bool RecordFile::setEnd(int key) {
  return guarded(false, [&] { return store_->setPoint(key, Point::End, {}, 0); });
}
bool RecordFile::setBefore(int key, ImageView image) {
  return guarded(false, [&] { return store_->setPoint(key, Point::Before, image, kBeforeAll); });
}
bool RecordFile::setBefore(int key, ImageView image, RecPos pos) {
  return guarded(false, [&] { return store_->setPoint(key, Point::Before, image, pos); });
}
bool RecordFile::setAfter(int key, ImageView image) {
  return guarded(false, [&] { return store_->setPoint(key, Point::After, image, kAfterAll); });
}
bool RecordFile::setAfter(int key, ImageView image, RecPos pos) {
  return guarded(false, [&] { return store_->setPoint(key, Point::After, image, pos); });
}

bool RecordFile::next(Image record, Memo memo, const RowFilter& filter) {
  // The && means a refused search never reaches the store's step.
  return guarded(false, [&] { return searchable(*store_, filter) && store_->step(true, record, memo, filter); });
}
bool RecordFile::previous(Image record, Memo memo, const RowFilter& filter) {
  return guarded(false, [&] { return searchable(*store_, filter) && store_->step(false, record, memo, filter); });
}
int RecordFile::skip(int n) {
  return guarded(0, [&] { return store_->skip(n); });
}
bool RecordFile::eof() {
  // A failure answers true, as if at the end, so a loop testing eof() stops.
  return guarded(true, [&] { return store_->atEnd(true); });
}
bool RecordFile::bof() {
  return guarded(true, [&] { return store_->atEnd(false); });
}

void RecordFile::setReadAhead(bool on, int firstRows) {
  guarded(0, [&] {
    // firstRows is kept within 1..kMostRows: 0 becomes 1, 10000 becomes 4096.
    store_->setReadAhead(on, std::clamp(firstRows, 1, read_ahead::kMostRows));
    return 0;
  });
}
bool RecordFile::readAhead() const { return store_->readAhead(); }
std::int64_t RecordFile::countBefore(int key, ImageView image) {
  return guarded(std::int64_t{-1}, [&] { return store_->countBefore(key, image); });
}

bool RecordFile::beginSnapshot() {
  if (refusedInSnapshot(*store_)) return false;
  return guarded(false, [&] { return store_->beginSnapshot(); });
}
bool RecordFile::endSnapshot() {
  return guarded(false, [&] { return store_->endSnapshot(); });
}
bool RecordFile::inSnapshot() const { return store_->inSnapshot(); }

Snapshot::~Snapshot() {
  // A snapshot that was refused at construction is not ended.
  if (!ok_) return;
  const int code = errorCode();
  const std::string text = errorText();
  // endSnapshot sets its own result, so the earlier error is saved first and restored only when it
  // was non-zero; a clean walk keeps endSnapshot's outcome.
  file_.endSnapshot();
  if (code != 0) setError(code, text);
}

bool RecordFile::getByKey(int key, ImageView keyImage, Image record, Memo memo) {
  return guarded(false, [&] { return store_->getByKey(key, keyImage, record, memo); });
}
bool RecordFile::getByPosition(RecPos pos, Image record, Memo memo) {
  return guarded(false, [&] { return store_->getByPosition(pos, record, memo); });
}
RecPos RecordFile::position() const { return store_->position(); }
void RecordFile::resetPosition() { store_->resetPosition(); }
std::int64_t RecordFile::count() {
  return guarded(std::int64_t{-1}, [&] { return store_->count(); });
}
std::int64_t RecordFile::count(const RowFilter& filter, std::int64_t upTo) {
  return guarded(std::int64_t{-1}, [&] {
    // The open check comes first, before the filter's fields are checked against the layout.
    if (!store_->isOpen()) {
      setError(37);
      return std::int64_t{-1};
    }
    // Each check sets its own error when it fails, and the count is then -1.
    return checkFilterFields(store_->layout(), filter) && searchable(*store_, filter) ? store_->count(filter, upTo)
                                                                                      : std::int64_t{-1};
  });
}

bool RecordFile::hold() {
  // A hold is refused like a write, since it starts a write transaction.
  if (refusedInSnapshot(*store_) || refusedReadOnly(*store_, writesAllowed_)) return false;
  return guarded(false, [&] { return store_->hold(); });
}
bool RecordFile::release() {
  return guarded(false, [&] { return store_->release(); });
}
bool RecordFile::held() const { return store_->held(); }
void RecordFile::allowWrites() { writesAllowed_ = true; }
bool RecordFile::add(Image record, MemoView memo) {
  if (refusedInSnapshot(*store_) || refusedReadOnly(*store_, writesAllowed_)) return false;
  return guarded(false, [&] { return store_->add(record, memo); });
}
bool RecordFile::put(Image record, MemoView memo) {
  if (refusedInSnapshot(*store_) || refusedReadOnly(*store_, writesAllowed_)) return false;
  return guarded(false, [&] { return store_->put(record, memo); });
}
bool RecordFile::remove() {
  if (refusedInSnapshot(*store_) || refusedReadOnly(*store_, writesAllowed_)) return false;
  return guarded(false, [&] { return store_->remove(); });
}
bool RecordFile::removeAll() {
  if (refusedInSnapshot(*store_) || refusedReadOnly(*store_, writesAllowed_)) return false;
  return guarded(false, [&] { return store_->removeAll(); });
}
bool RecordFile::beginBatch() {
  if (refusedInSnapshot(*store_) || refusedReadOnly(*store_, writesAllowed_)) return false;
  return guarded(false, [&] { return store_->beginBatch(); });
}
bool RecordFile::commitBatch() {
  // Not checked against a snapshot: beginBatch is refused there, so no batch can be open inside
  // one.
  return guarded(false, [&] { return store_->commitBatch(); });
}

// Both engines keep recently used index pages themselves, so the share is
// only checked, once, here.
bool RecordFile::setKeyCache(int key, int percent) {
  // The checks run in order (open, key number, percent) and the first that fails sets its code.
  if (!isOpen()) {
    setError(37);
    return false;
  }
  if (key < 0 || key >= static_cast<int>(layout().keys.size())) {
    setError(56);
    return false;
  }
  if (percent < 0 || percent > 100) {
    setError(13);
    return false;
  }
  // Success clears the error, since no store call is made to set it.
  clearError();
  return true;
}
std::int64_t RecordFile::workSteps() const {
  // A failure counts as no work done.
  return guarded(std::int64_t{0}, [&] { return store_->workSteps(); });
}

}  // namespace dw::engine
