#pragma once
#include <memory>
#include <string>

#include "tools/deskmove/destination.h"

// A database as the destination of a move: one transaction on one
// connection holds the check of every table, their creation, emptying and
// loading (through COPY), and commits them together; a move cut off at any
// point (killed, a full disk, a lost connection) is rolled back by the
// server, files that grew for it included.
namespace dw::move {

std::unique_ptr<Destination> makeDatabaseDestination(std::string conninfo);

}  // namespace dw::move
