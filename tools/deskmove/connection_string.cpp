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
  // Values libpq checks only when it connects, and then tells like a
  // server that is away.
  for (PQconninfoOption* o = options; o && o->keyword && problem.empty(); ++o) {
    if (!o->val) continue;
    const std::string key = o->keyword, value = o->val;
    if (key == "port" && (value.empty() || value.find_first_not_of("0123456789,") != std::string::npos)) {
      problem = "invalid port \"" + value + "\"";
    } else if (key == "sslmode" && value != "disable" && value != "allow" && value != "prefer" && value != "require" &&
               value != "verify-ca" && value != "verify-full") {
      problem = "invalid sslmode \"" + value + "\"";
    }
  }
  PQconninfoFree(options);
  PQfreemem(error);
  return problem;
}

}  // namespace dw::move
