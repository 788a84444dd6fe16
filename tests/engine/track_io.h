/*
 * Wraps an engine::RecordFile opened with the TRACK layout so tests can add, write back and read
 * TRACK records without program buffers. Writes turn a TrackRecord into its image and pad the memo
 * with blanks to kTrackMemoSize before both go to the file. Reads fill the member buffers img and
 * memo, and only a successful read decodes img into rec. The position walks set a key to its start
 * or end, then step with next or previous and collect file.position() after each record found.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/record_file.h"
#include "records/file_layouts.h"
#include "records/track_record.h"

// TRACK records through the engine directly (no program buffers), for tests
// that run several files or processes side by side.
namespace dw::test {

// Only date, document number, fixed flag and minutes vary; client and problem are always the same
// text, and every other field keeps TrackRecord's default.
inline TrackRecord assignment(double date, double doc, std::string_view fixed = "NO", double minutes = 0) {
  TrackRecord r;
  r.DATE = date;
  r.DOC_NUMBER = doc;
  r.FIXED = fixed;
  r.TOTAL_TIME = minutes;
  r.CLIENT_LN = "SMITH";
  r.PROBLEM = "Printer jams";
  return r;
}

class TrackIo {
 public:
  explicit TrackIo(const std::string& path) : file(trackLayout(), path) {}

  bool add(TrackRecord r, std::string_view memoText = "") {
    auto img = r.image();
    std::string memo(memoText);
    // The memo always goes to the file at full size: shorter text is padded with blanks and longer
    // text is cut by resize.
    memo.resize(kTrackMemoSize, ' ');
    return file.add(img, {reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()});
  }
  bool put(const TrackRecord& r, std::string_view memoText = "") {
    auto img = r.image();
    std::string memo(memoText);
    memo.resize(kTrackMemoSize, ' ');
    return file.put(img, {reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()});
  }
  bool next(const engine::RowFilter& f = {}) { return read(file.next(imageSpan(), memoSpan(), f)); }
  bool previous(const engine::RowFilter& f = {}) { return read(file.previous(imageSpan(), memoSpan(), f)); }
  bool get(engine::RecPos pos) { return read(file.getByPosition(pos, imageSpan(), memoSpan())); }
  bool setBefore(int key, const TrackRecord& r, engine::RecPos pos = 0) {
    auto img = r.image();
    // A position of 0 counts as none given, so the keyed call without a position is used.
    return pos ? file.setBefore(key, img, pos) : file.setBefore(key, img);
  }
  bool setAfter(int key, const TrackRecord& r, engine::RecPos pos = 0) {
    auto img = r.image();
    return pos ? file.setAfter(key, img, pos) : file.setAfter(key, img);
  }
  // Every record of a key, in order, as record positions.
  std::vector<engine::RecPos> positionsInOrder(int key, const engine::RowFilter& f = {}) {
    std::vector<engine::RecPos> out;
    // The walk stops at the first failed next, and each position is taken right after a successful
    // one, so it is the position of the record just decoded into rec.
    file.setStart(key);
    while (next(f)) out.push_back(file.position());
    return out;
  }
  std::vector<engine::RecPos> positionsBackward(int key, const engine::RowFilter& f = {}) {
    std::vector<engine::RecPos> out;
    file.setEnd(key);
    while (previous(f)) out.push_back(file.position());
    return out;
  }
  std::string memoText() const {
    // Only trailing blanks are dropped, so blanks the caller wrote at the very end cannot be told
    // apart from padding, while inner blanks stay.
    std::string_view v(memo.data(), memo.size());
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
  }

  engine::RecordFile file;
  TrackRecord rec;
  TrackRecord::Image img{};
  // Starts as a full-size run of blanks, so memoText() is empty before any read.
  std::vector<char> memo = std::vector<char>(kTrackMemoSize, ' ');

 private:
  engine::RecordFile::Image imageSpan() { return img; }
  engine::RecordFile::Memo memoSpan() { return {reinterpret_cast<std::uint8_t*>(memo.data()), memo.size()}; }
  bool read(bool ok) {
    // A failed read leaves rec holding the last record decoded.
    if (ok) rec.decode(img);
    return ok;
  }
};

}  // namespace dw::test
