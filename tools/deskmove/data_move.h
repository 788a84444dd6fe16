#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/record_file.h"
#include "tools/deskmove/destination.h"

// Moving a site: the data files of one engine copied to the other, every
// record with its memo byte for byte.
//
// Each source file is read from one snapshot (record_file.h), so a site in
// use can be copied (an online backup): the copy holds each file as it was
// when the move began, whatever stations save meanwhile. The copies are
// numbered 1, 2, 3, ... in the order of the original positions, also when
// they replace a file: the order of records with equal key values (which
// follows the positions) is kept, and the gaps that deleted records left are
// closed.
//
// The destination is written whole or not at all (destination.h): every
// source and destination file is looked at before anything is made, each
// file is checked (record count and content) before the site is put in
// place, and a failure leaves the destination as it was.
namespace dw::move {

struct MoveReport {
  bool ok = false;
  std::string problem;             // what failed, naming the file; empty when ok
  std::vector<std::string> lines;  // notes, then one line per file copied
};

// The source files, in the order they are copied.
MoveReport moveSite(std::vector<std::unique_ptr<engine::RecordFile>>& sources, Destination& destination,
                    bool replace);

}  // namespace dw::move
