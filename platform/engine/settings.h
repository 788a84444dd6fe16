#pragma once
#include <chrono>
#include <functional>
#include <string>

// Process-wide settings of the record engine.
namespace dw::engine {

// How long an operation waits for a file or record that another process
// holds before it gives up with an error. The programs set 15 seconds at
// start-up (the default). Waiting is a retry loop with short sleeps; 0 means
// give up at once.
void setWaitLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds waitLimit();

// Told again and again while an operation waits for a file or record that
// another process holds, with how long this wait has lasted so far (each
// retry after the wait limit starts a new wait). The programs use it to show
// that the station is waiting. It runs inside the wait: keep it short, and
// never touch the engine from it. An empty function (the default) is silence.
void setWaitNotice(std::function<void(std::chrono::milliseconds waited)> notice);
void noticeWait(std::chrono::milliseconds waited);

// Told again and again while an operation waits for the database server
// itself: for its answer, or to connect again after the connection was lost.
// `waited` is how long this wait has lasted. It returns true when the user
// gave the operation up; the operation then fails as if the server had not
// answered. The same rules as for the wait notice apply. Without a notice
// (the default) nobody gives up and the waits end by their own limits.
enum class ServerWait { Answer, Reconnect };
void setServerWaitNotice(std::function<bool(ServerWait what, std::chrono::milliseconds waited)> notice);
bool noticeServerWait(ServerWait what, std::chrono::milliseconds waited);

// The name this program goes by on a database server (application_name, so
// an administrator sees the stations in pg_stat_activity): each program's
// main() sets its own; "deskwatch" until then.
void setProgramName(std::string name);
const std::string& programName();

// Told while the engine fills an index a file did not have yet (the search
// index of a file from an earlier version, or one being rebuilt) and the file
// is large: the file and how far it is, 0 to 100, after each stretch of
// records, then -1 when it is done. Silence by default.
void setIndexProgress(std::function<void(const std::string& file, int percent)> progress);
void noticeIndexProgress(const std::string& file, int percent);

// Who saves, for the history of changes: the login name of the station's
// user and the host it runs on. Each program sets them once at start-up
// (stationFromSystem()); blank until then.
struct Station {
  std::string user;
  std::string host;
};
void setStation(Station station);
const Station& station();
// The login name (the effective user's entry, else LOGNAME) and host name.
Station stationFromSystem();

// Whether writes to a file with a history companion leave history entries
// (on by default). Off only where copying records is not a change of them:
// moving a site, and the benchmark that measures what the history costs.
void setHistoryWrites(bool on);
bool historyWrites();

}  // namespace dw::engine
