#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/record_file.h"

// Copying data files from one engine to the other: each file's records, in
// the order of their positions, with their memos, byte for byte.
//
// The engines give every added record the next position, and neither can add
// one at a position of the caller's choosing, so the copies are numbered
// 1, 2, 3, ... in the order of the original positions: the order of records
// with equal key values (which follows the positions) is kept, and the gaps
// that deleted records left are closed.
namespace dw::move {

// One data file on each side.
struct FilePair {
  std::string label;  // "TRACK"
  std::unique_ptr<engine::RecordFile> source;
  std::unique_ptr<engine::RecordFile> destination;
};

struct MoveReport {
  bool ok = false;
  std::string problem;  // what failed, naming the file; empty when ok
  std::vector<std::string> lines;  // one line per file copied
};

// Opens every source and destination (creating missing destinations),
// refuses non-empty destinations unless `replace`, before anything is
// written; then copies file after file, each in one transaction of the
// destination that is committed only when the copy's record count and the
// content of its records and memos match the source. A failure leaves the
// file being copied as it was (files copied before it stay copied).
MoveReport moveFiles(std::vector<FilePair>& files, bool replace);

}  // namespace dw::move
