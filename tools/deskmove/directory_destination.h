#pragma once
#include <memory>
#include <string>

#include "tools/deskmove/destination.h"

// A folder of data files as the destination of a move. Each file is made
// complete under a temporary name (NAME.moving) beside the old site, which
// stations may go on using meanwhile; then, with no station using the
// folder, the new files replace the old ones together under the folder's
// move marker (platform/engine/sqlite/site_move.h), so that a move cut off
// at any point leaves the old site or the new one, which the programs and
// the next move see and put right.
namespace dw::move {

std::unique_ptr<Destination> makeDirectoryDestination(std::string directory);

}  // namespace dw::move
