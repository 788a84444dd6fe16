#pragma once
#include <atomic>
#include <chrono>
#include <thread>

// A TCP proxy on the loopback between stations and a database server, for
// tests and benchmarks of a station on a real network: it forwards every
// connection made to its port to the server's port, and can add a delay
// each way, freeze every link (nothing forwarded, the connections left open,
// as behind a router that went silent) and thaw them, and counts the round
// trips the stations made (a turn from the server's answer back to the
// station's next message, per connection; the first message counts too).
//
//   LinkProxy proxy(serverPort);
//   conninfo = "host=127.0.0.1 port=" + std::to_string(proxy.port()) + ...;
//   proxy.setDelay(20ms);  proxy.freeze();  proxy.thaw();  proxy.roundTrips();
namespace dw::test {

class LinkProxy {
 public:
  explicit LinkProxy(int serverPort);
  ~LinkProxy();
  LinkProxy(const LinkProxy&) = delete;
  LinkProxy& operator=(const LinkProxy&) = delete;

  // 0 when the proxy could not listen.
  int port() const { return port_; }
  void setDelay(std::chrono::milliseconds oneWay) { delayUs_ = std::chrono::microseconds(oneWay).count(); }
  void freeze() { frozen_ = true; }
  void thaw() { frozen_ = false; }
  long roundTrips() const { return trips_; }
  void resetRoundTrips() { trips_ = 0; }

 private:
  void run();

  int serverPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<long long> delayUs_{0};
  std::atomic<bool> frozen_{false};
  std::atomic<long> trips_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace dw::test
