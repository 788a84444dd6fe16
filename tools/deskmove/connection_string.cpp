#include "tools/deskmove/connection_string.h"

#include <libpq-fe.h>

namespace dw::move {

std::string connectionStringProblem(const std::string& conninfo) {
  // libpq takes a string without "=" and not a URI as a database name.
  const bool uri = conninfo.starts_with("postgresql://") || conninfo.starts_with("postgres://");
  if (!uri && conninfo.find('=') == std::string::npos) return {};
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  std::string problem;
  if (!options) {
    problem = error ? error : "it cannot be read";
    while (!problem.empty() && (problem.back() == '\n' || problem.back() == ' ')) problem.pop_back();
  }
  PQconninfoFree(options);
  PQfreemem(error);
  return problem;
}

}  // namespace dw::move
