#include "platform/engine/pg/pg_session.h"

#include <libpq-fe.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/engine/settings.h"

namespace dw::engine::pg {
namespace {

long long waitLimitMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(waitLimit()).count(); }

// A keyword's value in the site's setting (empty when it names none).
std::string settingValue(const std::string& setting, const char* keyword) {
  std::string value;
  if (PQconninfoOption* opts = PQconninfoParse(setting.c_str(), nullptr)) {
    for (PQconninfoOption* o = opts; o->keyword; ++o)
      if (std::string(o->keyword) == keyword && o->val) value = o->val;
    PQconninfoFree(opts);
  }
  return value;
}

// The password file libpq reads when the setting gives no password.
std::string passwordFile(const std::string& setting) {
  std::string file = settingValue(setting, "passfile");
  if (file.empty())
    if (const char* env = std::getenv("PGPASSFILE")) file = env;
  if (file.empty())
    if (const char* home = std::getenv("HOME")) file = std::string(home) + "/.pgpass";
  return file;
}

// A keyword's value in the setting, else in the environment variable.
std::string settingOrEnv(const std::string& setting, const char* keyword, const char* variable) {
  std::string v = settingValue(setting, keyword);
  if (v.empty())
    if (const char* env = std::getenv(variable)) v = env;
  return v;
}

std::vector<std::string> commaList(const std::string& s) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = s.find(',', from);
    out.push_back(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

}  // namespace

std::vector<ConnectKeywords> eachHost(const ConnectKeywords& k, const std::string& setting) {
  const std::vector<std::string> hosts = commaList(settingOrEnv(setting, "host", "PGHOST"));
  const std::vector<std::string> addrs = commaList(settingOrEnv(setting, "hostaddr", "PGHOSTADDR"));
  const std::vector<std::string> ports = commaList(settingOrEnv(setting, "port", "PGPORT"));
  const std::size_t n = std::max(hosts.size(), addrs.size());
  if (n <= 1) return {k};
  if (settingOrEnv(setting, "target_session_attrs", "PGTARGETSESSIONATTRS") == "prefer-standby") return {};
  if ((!hosts.empty() && hosts.size() != n) || (!addrs.empty() && addrs.size() != n) ||
      (ports.size() > 1 && ports.size() != n))
    return {};
  // An empty name in a list means the default, which a keyword cannot say.
  for (const auto* list : {&hosts, &addrs, &ports})
    for (const std::string& v : *list)
      if (v.empty()) return {};
  std::vector<ConnectKeywords> out;
  for (std::size_t i = 0; i < n; ++i) {
    ConnectKeywords one = k;
    // After the setting: these win over its lists.
    auto add = [&](const char* key, const std::string& value) {
      one.keys.emplace_back(key);
      one.values.push_back(value);
    };
    if (!hosts.empty()) add("host", hosts[i]);
    if (!addrs.empty()) add("hostaddr", addrs[i]);
    if (!ports.empty()) add("port", ports.size() == 1 ? ports[0] : ports[i]);
    out.push_back(std::move(one));
  }
  return out;
}

long long idleInTransactionMs() {
  // Our transactions only span the statements of one save or batch, never a
  // wait for the user; a floor keeps a zero wait limit from ending them.
  return std::max<long long>(1000, waitLimitMs());
}

std::string databaseName(const std::string& setting) {
  std::string name = settingValue(setting, "dbname");
  if (name.empty())
    if (const char* env = std::getenv("PGDATABASE")) name = env;
  if (name.empty()) name = settingValue(setting, "user");
  if (name.empty())
    if (const char* env = std::getenv("PGUSER")) name = env;
  if (name.empty())
    if (const char* env = std::getenv("USER")) name = env;
  return name;
}

ConnectKeywords connectKeywords(const std::string& setting) {
  ConnectKeywords k;
  auto add = [&](const char* key, std::string value) {
    k.keys.emplace_back(key);
    k.values.push_back(std::move(value));
  };
  const long long limitMs = waitLimitMs();
  // Per host: a setting naming a primary and its standby must leave time
  // within the wait limit to try the standby when the primary's machine is
  // gone. libpq waits at least two seconds.
  k.connectTimeoutSeconds = static_cast<int>(std::max<long long>(2, (limitMs / 3 + 999) / 1000));
  add("connect_timeout", std::to_string(k.connectTimeoutSeconds));
  // libpq reads the setting's own as a whole number of seconds, below 2 as 2.
  if (const std::string theirs = settingValue(setting, "connect_timeout"); !theirs.empty())
    k.connectTimeoutSeconds = std::max(2, std::atoi(theirs.c_str()));
  add("application_name", programName());
  // An idle link is probed after 5 s, every 2 s; data sent and not
  // acknowledged gives up after the wait limit (at least 5 s).
  add("keepalives", "1");
  add("keepalives_idle", "5");
  add("keepalives_interval", "2");
  add("keepalives_count", "3");
  add("tcp_user_timeout", std::to_string(std::max<long long>(5000, limitMs)));

  const std::string file = passwordFile(setting);
  struct stat st {};
  if (settingValue(setting, "password").empty() && !file.empty() && ::stat(file.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // A name below a plain file cannot exist: libpq finds no file and says
    // nothing, instead of writing its warning across the screen.
    add("passfile", file + "/open-to-others");
    k.passwordFileIgnored = true;
  }

  // Every statement of the engine is a search through an index whose plan
  // does not depend on the values searched for: planned once and kept, not
  // planned afresh on each run (which the server otherwise does for some of
  // them, at twice the cost of running them).
  const long long lockMs = std::max<long long>(1, limitMs);
  k.options = "-c client_min_messages=warning -c plan_cache_mode=force_generic_plan -c lock_timeout=" +
              std::to_string(lockMs) + " -c idle_in_transaction_session_timeout=" + std::to_string(idleInTransactionMs());
  std::string theirs = settingValue(setting, "options");
  if (theirs.empty())
    if (const char* env = std::getenv("PGOPTIONS")) theirs = env;
  if (!theirs.empty()) k.options += " " + theirs;
  return k;
}

void ConnectKeywords::addSetting(const std::string& setting) {
  // The site's setting comes after our defaults: a keyword it names wins;
  // the session's options, which include its own, come last.
  keys.emplace_back("dbname");
  values.push_back(setting);
  keys.emplace_back("options");
  values.push_back(options);
}

std::vector<const char*> ConnectKeywords::array(const std::vector<std::string>& v) {
  std::vector<const char*> out;
  out.reserve(v.size() + 1);
  for (const std::string& s : v) out.push_back(s.c_str());
  out.push_back(nullptr);
  return out;
}

}  // namespace dw::engine::pg
