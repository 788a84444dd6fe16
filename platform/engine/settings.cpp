/*
 * Keeps the engine's process-wide settings in file-local variables, each with a setter and a
 * getter. Each notice hook is a std::function that is called only when one has been set, so an
 * empty one is silence. stationFromSystem() only reads the host's user and host names; the result
 * takes effect once it is passed to setStation().
 */
#include "platform/engine/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace dw::engine {
namespace {
std::chrono::milliseconds g_waitLimit{15000};
std::function<void(std::chrono::milliseconds)> g_waitNotice;
std::function<bool(ServerWait, std::chrono::milliseconds)> g_serverWaitNotice;
std::string g_programName = "deskwatch";
std::function<void(const std::string&, int)> g_indexProgress;
Station g_station;
bool g_historyWrites = true;
}

void setWaitLimit(std::chrono::milliseconds limit) {
  // A negative limit is clamped to zero. For example, -5 ms becomes 0, which means give up at
  // once.
  g_waitLimit = limit < std::chrono::milliseconds::zero() ? std::chrono::milliseconds::zero() : limit;
}
std::chrono::milliseconds waitLimit() { return g_waitLimit; }

void setWaitNotice(std::function<void(std::chrono::milliseconds)> notice) { g_waitNotice = std::move(notice); }
void noticeWait(std::chrono::milliseconds waited) {
  if (g_waitNotice) g_waitNotice(waited);
}

void setServerWaitNotice(std::function<bool(ServerWait, std::chrono::milliseconds)> notice) {
  g_serverWaitNotice = std::move(notice);
}
bool noticeServerWait(ServerWait what, std::chrono::milliseconds waited) {
  // With no notice set, the answer is false, so no wait is given up.
  return g_serverWaitNotice ? g_serverWaitNotice(what, waited) : false;
}

void setProgramName(std::string name) { g_programName = std::move(name); }
const std::string& programName() { return g_programName; }

void setIndexProgress(std::function<void(const std::string&, int)> progress) { g_indexProgress = std::move(progress); }
void noticeIndexProgress(const std::string& file, int percent) {
  if (g_indexProgress) g_indexProgress(file, percent);
}

void setStation(Station station) { g_station = std::move(station); }
const Station& station() { return g_station; }

Station stationFromSystem() {
  Station s;
  // Uses the password entry of the effective user id. If there is no entry or no name, the LOGNAME
  // variable is used below.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) s.user = pw->pw_name;
  if (s.user.empty()) {
    if (const char* name = std::getenv("LOGNAME")) s.user = name;
  }
  char host[256] = {};
  // The buffer starts zeroed and gethostname is given one byte less than its size, so even a
  // truncated name keeps a final zero byte. If the call fails, host stays blank.
  if (::gethostname(host, sizeof host - 1) == 0) s.host = host;
  return s;
}

void setHistoryWrites(bool on) { g_historyWrites = on; }
bool historyWrites() { return g_historyWrites; }

}  // namespace dw::engine
