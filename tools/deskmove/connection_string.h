#pragma once
#include <string>

// A connection string looked at before any connection is tried, so that a
// malformed one is told as such, not as a server that cannot be reached.
namespace dw::move {

// Empty when `conninfo` can be parsed (keyword=value pairs, a postgresql://
// URI, or a plain database name); otherwise what is wrong with it.
std::string connectionStringProblem(const std::string& conninfo);

}  // namespace dw::move
