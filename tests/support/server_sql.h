#pragma once
#include <libpq-fe.h>

#include <string>

// Statements run on a database server outside the engine, as a site's
// administrator would (tests and benchmarks): the server's message, empty
// on success; `value`, when given, gets the first value the last statement
// returned.
namespace dw::test {

inline std::string serverSql(const std::string& conninfo, const std::string& sql, std::string* value = nullptr) {
  PGconn* c = PQconnectdb(conninfo.c_str());
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  std::string problem;
  if (PQstatus(c) != CONNECTION_OK) {
    problem = PQerrorMessage(c);
  } else {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) problem = PQresultErrorMessage(r);
    if (value && s == PGRES_TUPLES_OK && PQntuples(r) > 0) *value = PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(c);
  return problem;
}

}  // namespace dw::test
