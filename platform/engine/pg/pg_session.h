#pragma once
#include <string>
#include <vector>

// What our connections to a database server start with. A station's link
// may go silent (a cable, a sleeping laptop, a router that forgets it): TCP
// keepalives and a user timeout let both ends find out within about the wait
// limit, and the server ends a transaction that a vanished station left open,
// with the record it held, after the same time.
namespace dw::engine::pg {

// The connection keywords that come before the site's setting: a keyword the
// setting names itself wins. `setting` is the site's connection string.
struct ConnectKeywords {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  // The password file libpq would read is open to other users: libpq would
  // ignore it and warn on the terminal; it is kept from reading it at all,
  // and a missing password is then blamed on the file's mode.
  bool passwordFileIgnored = false;
  // The session's settings, sent with the connection request (no round trip
  // of their own): ours, then the setting's own options (or PGOPTIONS), so
  // that a setting of the same name there wins. Given after the setting.
  std::string options;
  // How long one host may take to connect, in seconds (ours or the
  // setting's connect_timeout).
  int connectTimeoutSeconds = 2;

  // The keywords with the setting and the options after them, as libpq's
  // PQconnect...Params take them: null-terminated arrays valid while this
  // object lives unchanged.
  void addSetting(const std::string& setting);
  std::vector<const char*> keyArray() const { return array(keys); }
  std::vector<const char*> valueArray() const { return array(values); }

 private:
  static std::vector<const char*> array(const std::vector<std::string>& v);
};
ConnectKeywords connectKeywords(const std::string& setting);

// The ways to connect with a setting, each tried alone in turn within its
// connect timeout: `k` itself (its setting added) when the setting names one
// host; a copy naming one host (host, hostaddr, port) per host it names, in
// its order, when it names several. Empty when its hosts are left to
// libpq's own steps (target_session_attrs=prefer-standby, which goes back to
// the first host; lists that do not match).
std::vector<ConnectKeywords> eachHost(const ConnectKeywords& k, const std::string& setting);

// The database a connection string leads to, as libpq finds it: its dbname,
// else PGDATABASE, else the role's name.
std::string databaseName(const std::string& setting);


// How long the server lets one of our sessions sit idle inside a
// transaction, in milliseconds.
long long idleInTransactionMs();

}  // namespace dw::engine::pg
