// Arbitrary bytes as record images and as data files.
//
// 1. Each record type decodes the input as its image and encodes it again:
//    every byte must come back (doubles are copied as bits, never computed).
// 2. The input becomes TRACK.DAT, either as the whole file or as byte
//    patches on a valid file with records (which reaches deeper into the
//    schema check and the reads); the engine opens it, reads a few records
//    and closes it. Whatever the bytes, the result is an error code.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/engine/record_file.h"
#include "records/client_record.h"
#include "records/file_layouts.h"
#include "records/track_record.h"
#include "records/trcode_record.h"

namespace {

template <class Rec>
void roundTrip(const std::uint8_t* data, std::size_t size) {
  typename Rec::Image in{};
  std::memcpy(in.data(), data, std::min(size, in.size()));
  Rec r;
  r.decode(in);
  if (r.image() != in) __builtin_trap();
}

struct Scratch {
  std::string dir;
  std::string path;
  std::string validFile;  // a TRACK.DAT with three records and memos

  Scratch() {
    char tmpl[] = "/tmp/deskwatch-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir = tmpl;
    path = dir + "/TRACK.DAT";
    dw::engine::RecordFile f(dw::trackLayout(), path);
    if (!f.create() || !f.open()) abort();
    std::string memo(dw::kTrackMemoSize, ' ');
    for (int i = 0; i < 3; ++i) {
      dw::TrackRecord r;
      r.DATE = 69035 + i;
      r.DOC_NUMBER = 10 - i;
      r.FIXED = i ? "NO" : "YES";
      r.CLIENT_LN = "\x8E" "BERG";
      memo.replace(0, 12, "explanation" + std::to_string(i));
      auto img = r.image();
      if (!f.add(img, {reinterpret_cast<const std::uint8_t*>(memo.data()), memo.size()})) abort();
    }
    f.close();
    std::ifstream in(path, std::ios::binary);
    validFile.assign(std::istreambuf_iterator<char>(in), {});
  }

  ~Scratch() {
    for (const char* s : {"", "-wal", "-shm"}) unlink((path + s).c_str());
    rmdir(dir.c_str());
  }

  void write(const std::string& bytes) const {
    unlink((path + "-wal").c_str());
    unlink((path + "-shm").c_str());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

void readSome(const std::string& path) {
  dw::engine::RecordFile f(dw::trackLayout(), path);
  if (!f.open()) {
    // A damaged index is what rebuilding is for.
    if (!f.rebuildKeys() || !f.open()) return;
  }
  dw::TrackRecord::Image img{};
  std::vector<std::uint8_t> memo(dw::kTrackMemoSize);
  for (int key = 0; key < 3; ++key) {
    f.setStart(key);
    for (int i = 0; i < 4 && f.next(img, memo); ++i) {
    }
    f.setEnd(key);
    f.previous(img, memo);
    f.skip(-2);
  }
  f.getByPosition(1, img, memo);
  f.count();
  f.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  roundTrip<dw::TrackRecord>(data, size);
  roundTrip<dw::ClientRecord>(data, size);
  roundTrip<dw::TrcodeRecord>(data, size);
  if (size == 0) return 0;

  static const Scratch scratch;
  std::string file;
  if (data[0] & 1) {
    file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    file = scratch.validFile;
    for (std::size_t i = 1; i + 2 < size; i += 3) {
      const std::size_t off = ((static_cast<std::size_t>(data[i]) << 8) | data[i + 1]) * 7 % file.size();
      file[off] = static_cast<char>(data[i + 2]);
    }
  }
  scratch.write(file);
  readSome(scratch.path);
  return 0;
}
