#include "platform/engine/settings.h"

namespace dw::engine {
namespace {
std::chrono::milliseconds g_waitLimit{15000};
std::function<void(std::chrono::milliseconds)> g_waitNotice;
std::function<bool(ServerWait, std::chrono::milliseconds)> g_serverWaitNotice;
std::string g_programName = "deskwatch";
std::function<void(const std::string&, int)> g_indexProgress;
std::function<void(const std::string&, const std::string&)> g_engineNote;
}

void setWaitLimit(std::chrono::milliseconds limit) {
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
  return g_serverWaitNotice ? g_serverWaitNotice(what, waited) : false;
}

void setProgramName(std::string name) { g_programName = std::move(name); }
const std::string& programName() { return g_programName; }

void setIndexProgress(std::function<void(const std::string&, int)> progress) { g_indexProgress = std::move(progress); }
void noticeIndexProgress(const std::string& file, int percent) {
  if (g_indexProgress) g_indexProgress(file, percent);
}

void setEngineNote(std::function<void(const std::string&, const std::string&)> note) { g_engineNote = std::move(note); }
void noticeEngineNote(const std::string& file, const std::string& text) {
  if (g_engineNote) g_engineNote(file, text);
}

}  // namespace dw::engine
