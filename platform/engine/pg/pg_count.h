#pragma once
#include <string>

#include "platform/engine/layout.h"
#include "platform/engine/pg/pg_connection.h"

// The exact record count of a data table, kept so that reading it costs
// a few rows whatever the size of the file, and so that stations adding
// and removing records never wait for one another over it.
//
// Triggers on the table (one per statement that adds or removes rows)
// insert the statement's change, +k or -k, as a row of its own into
// deskwatch_counts beside the table: there is no one row every writer
// updates. A file's count is the sum of its rows, which commit with the
// records they count, so any one snapshot sees both agree. Every so many
// rows the trigger folds a file's rows into one (a DELETE ... RETURNING
// feeding the INSERT of their sum, one statement); folds of a file take
// turns through an advisory lock tried without waiting, so a writer never
// waits for another's fold, and a row is folded by one transaction only.
// Inside the engine's batches the triggers add the changes up in the
// transaction instead, and the batch writes one row when it commits.
namespace dw::engine::pg {

inline constexpr const char* kCountTable = "deskwatch_counts";

// 0 when the table's counting is in place, 1 when it is missing or not
// the current one (a table made before it), 27 when a deskwatch_counts of
// another shape is in the way; -1 when a statement failed.
int checkCounting(Connection& c, const FileLayout& layout);
// The same in two halves, for a caller that sends the question with others:
// the question (its parameter is the quoted table name), and the answer's
// meaning.
std::string countingQuestionSql();
int countingState(const Result& answer, const FileLayout& layout);

// Installs (or reinstalls) the side table, the function and the table's
// triggers, and seeds the file's count with the records it holds, writers
// of the table locked out meanwhile. `inTransaction`: the caller already
// holds an open transaction.
bool installCounting(Connection& c, const FileLayout& layout, bool inTransaction);

// Statement text giving the file's count, the file's label as $n (with the
// changes of this session's batch under way).
std::string countSql(int labelParam);

// A batch keeps its count changes in its transaction (the statement that
// starts that, inside the batch's transaction), and writes them as one row
// before it commits (the statement, the file's label as $n).
inline constexpr const char* kBatchCounting = "SET LOCAL deskwatch.batch = on";
std::string pendingCountSql(int labelParam);

}  // namespace dw::engine::pg
