/*
 * Carries out DataFile's operations on an engine RecordFile through the byte image image_. Before
 * a key-based read, a positioning or a write, the bound record buffer is saved into the image.
 * After a successful read or write, the image is loaded back into the buffer. Key and filter
 * arguments are checked against this file's id first, and a mismatch fails with error 56 before
 * the engine is touched.
 */
#include "records/data_file.h"

#include <algorithm>

#include "platform/error.h"

namespace dw {

bool RowFilter::belongsTo(FileId file) const {
  // all_of over an empty list is true. So a filter with no equality conditions, such as one with
  // only containing(), belongs to every file.
  return std::all_of(files_.begin(), files_.end(), [&](FileId f) { return f == file; });
}

DataFile::DataFile(FileId id, const engine::FileLayout& layout, Binding binding)
    : id_(id), binding_(binding), file_(layout), image_(static_cast<std::size_t>(layout.recordSize)) {}

bool DataFile::checkKey(Key k) {
  if (k.file == id_) return true;
  setError(56);
  return false;
}

bool DataFile::checkFilter(const RowFilter& f) {
  if (f.belongsTo(id_)) return true;
  setError(56);
  return false;
}

// These pass no image, so the buffer is not saved first.
bool DataFile::setStart(Key k) { return checkKey(k) && file_.setStart(k.index); }
bool DataFile::setEnd(Key k) { return checkKey(k) && file_.setEnd(k.index); }

bool DataFile::setBefore(Key k) {
  if (!checkKey(k)) return false;
  save();
  return file_.setBefore(k.index, image());
}
bool DataFile::setBefore(Key k, engine::RecPos pos) {
  if (!checkKey(k)) return false;
  save();
  return file_.setBefore(k.index, image(), pos);
}
bool DataFile::setAfter(Key k) {
  if (!checkKey(k)) return false;
  save();
  return file_.setAfter(k.index, image());
}
bool DataFile::setAfter(Key k, engine::RecPos pos) {
  if (!checkKey(k)) return false;
  save();
  return file_.setAfter(k.index, image(), pos);
}

bool DataFile::next(const RowFilter& filter, Reads reads) { return step(true, filter, reads); }
bool DataFile::previous(const RowFilter& filter, Reads reads) { return step(false, filter, reads); }

bool DataFile::step(bool forward, const RowFilter& filter, Reads reads) {
  if (!checkFilter(filter)) return false;
  const std::span<std::uint8_t> m = reads == Reads::RecordOnly ? std::span<std::uint8_t>() : memo();
  // On failure load is not called, so the record buffer keeps its previous fields.
  if (!(forward ? file_.next(image(), m, filter.conditions()) : file_.previous(image(), m, filter.conditions())))
    return false;
  if (reads == Reads::RecordOnly) std::ranges::fill(memo(), std::uint8_t{' '});
  load();
  return true;
}

std::int64_t DataFile::countBefore(Key k) {
  if (!checkKey(k)) return -1;
  save();
  return file_.countBefore(k.index, image());
}

bool DataFile::getByKey(Key k) {
  if (!checkKey(k)) return false;
  save();
  // The key value is copied out of image_ because the engine reads it from one span while writing
  // the found record into image_ itself.
  const std::vector<std::uint8_t> keyImage = image_;
  if (!file_.getByKey(k.index, keyImage, image(), memo())) return false;
  load();
  return true;
}

bool DataFile::getByPosition(engine::RecPos pos) {
  if (!file_.getByPosition(pos, image(), memo())) return false;
  load();
  return true;
}

bool DataFile::add() {
  save();
  if (!file_.add(image(), memo())) return false;
  load();  // the buffer now holds exactly what was stored
  return true;
}

bool DataFile::put() {
  save();
  if (!file_.put(image(), memo())) return false;
  load();
  return true;
}

DataFile::BufferCopy DataFile::copyBuffer() {
  save();
  const std::span<std::uint8_t> m = memo();
  // Just after save, image_ is the current buffer encoded, so the copy matches what add or put
  // would store.
  return {image_, std::vector<std::uint8_t>(m.begin(), m.end())};
}

void DataFile::restoreBuffer(const BufferCopy& copy) {
  // A copy of another file's buffer (other sizes) changes nothing it does not fit.
  if (copy.record.size() == image_.size()) {
    image_ = copy.record;
    load();
  }
  const std::span<std::uint8_t> m = memo();
  // The memo is restored separately from the record. For a file with no memo the span is empty, so
  // only an empty memo copy fits it.
  if (copy.memo.size() == m.size()) std::copy(copy.memo.begin(), copy.memo.end(), m.begin());
}

bool DataFile::setKeyCache(Key k, int percent) { return checkKey(k) && file_.setKeyCache(k.index, percent); }

void closeDataFiles() {
  TRCODE_FILE.close();
  TRACK_FILE.close();
  CLIENTS_FILE.close();
  HISTORY_FILE.close();  // opened by the history window, when it was
}

}  // namespace dw
