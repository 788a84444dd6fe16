/*
 * One background thread accepts stations on a loopback port and opens a matching connection to the
 * server's port for each one. It relays bytes both ways through per-link queues of chunks, each
 * with the time it may be sent. Delay, freeze and stop are atomics that the thread reads on every
 * pass. While frozen it neither sends nor reads, so data stays in the kernel buffers and every
 * connection stays open. A round trip is counted each time a station speaks after the server did.
 */
#include "tests/support/link_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace dw::test {
namespace {

using Clock = std::chrono::steady_clock;

// The bytes from one recv and the earliest time they may be forwarded.
struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// One station's connection: its socket, the server's, and what is on its
// way in each direction.
struct Link {
  int station = -1;
  int server = -1;
  std::deque<Chunk> toServer, toStation;
  // Starts true so that a station's first message counts as a round trip.
  bool serverSpokeLast = true;  // the station's next message is a new round trip
  // Set when a send or a recv on either socket fails or ends.
  bool closed = false;

  // The Link owns both sockets, so dropping it from the vector closes them.
  ~Link() {
    if (station >= 0) ::close(station);
    if (server >= 0) ::close(server);
  }
};

// Returns -1 when the connection is refused.
int connectTo(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  // TCP_NODELAY keeps small messages from being held back, so the only delay added is the
  // configured one.
  const int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return s;
}

// Writes what is due; false when the other side is gone.
bool sendDue(std::deque<Chunk>& q, int fd, Clock::time_point now) {
  while (!q.empty() && q.front().due <= now) {
    const std::string& b = q.front().bytes;
    std::size_t done = 0;
    while (done < b.size()) {
      const ssize_t n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    q.pop_front();
  }
  return true;
}

}  // namespace

// sin_port is left at zero, so the kernel picks a free port, and getsockname reads it back. On any
// failure listener_ is -1, port_ stays 0 and no thread starts.
LinkProxy::LinkProxy(int serverPort) : serverPort_(serverPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { run(); });
}

// The thread sees stop_ within one poll timeout (at most 20 ms) and returns. The links vector is
// local to run, so every relayed socket is closed before the join completes.
LinkProxy::~LinkProxy() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void LinkProxy::run() {
  std::vector<std::unique_ptr<Link>> links;
  std::vector<char> buf(64 * 1024);
  while (!stop_) {
    // Read once, so the sending and polling of this pass agree even if freeze or thaw is called in
    // between.
    const bool frozen = frozen_;
    const auto now = Clock::now();
    // Everything due goes out (nothing while frozen).
    if (!frozen) {
      for (auto& l : links)
        if (!sendDue(l->toServer, l->server, now) || !sendDue(l->toStation, l->station, now)) l->closed = true;
    }
    // A closed link is erased only once its queues are empty. The next lines empty them, so such a
    // link goes on the following pass, and its unsent data is dropped.
    std::erase_if(links, [](const auto& l) {
      return l->closed && l->toServer.empty() && l->toStation.empty();
    });
    for (auto& l : links)
      if (l->closed) l->toServer.clear(), l->toStation.clear();

    // Wait for data, a new station, or the next chunk due (at most 20 ms,
    // so that stop, freeze and thaw are seen).
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    // While frozen only the listener is polled, so new stations are still accepted and connected
    // to the server.
    if (!frozen)
      for (auto& l : links) {
        fds.push_back({l->station, POLLIN, 0});
        fds.push_back({l->server, POLLIN, 0});
      }
    int timeoutMs = 20;
    if (!frozen)
      for (auto& l : links)
        for (auto* q : {&l->toServer, &l->toStation})
          if (!q->empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(q->front().due - now).count();
            // The timeout is the smaller of 20 ms and the time until the earliest chunk is due,
            // never below 0. For example, a chunk due in 7 ms gives 7, and an overdue one gives 0.
            timeoutMs = std::max(0, std::min<int>(timeoutMs, static_cast<int>(wait)));
          }
    // A timeout or an error skips the reading and goes back to send whatever is now due.
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) continue;

    if (fds[0].revents & POLLIN) {
      const int station = ::accept(listener_, nullptr, nullptr);
      if (station >= 0) {
        auto l = std::make_unique<Link>();
        l->station = station;
        const int one = 1;
        ::setsockopt(station, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        l->server = connectTo(serverPort_);
        // If the server refuses, the Link is discarded and its destructor closes the station's
        // socket. New links are appended after `fds` was built, so existing indices still match.
        if (l->server >= 0) links.push_back(std::move(l));
      }
    }
    // Computed once for this pass, so every chunk read in this pass gets the same due time.
    const auto due = Clock::now() + std::chrono::microseconds(delayUs_.load());
    for (std::size_t i = 1; i < fds.size(); ++i) {
      // POLLHUP and POLLERR are also read, so that recv returns 0 or an error and the link is
      // marked closed.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Link& l = *links[(i - 1) / 2];
      const bool fromStation = (i - 1) % 2 == 0;
      const ssize_t n = ::recv(fds[i].fd, buf.data(), buf.size(), 0);
      if (n <= 0) {
        l.closed = true;
        continue;
      }
      if (fromStation) {
        // A trip is counted only on a turn from server to station back to station to server.
        // Several station chunks in a row count once.
        if (l.serverSpokeLast) ++trips_;
        l.serverSpokeLast = false;
        l.toServer.push_back({due, std::string(buf.data(), static_cast<std::size_t>(n))});
      } else {
        l.serverSpokeLast = true;
        l.toStation.push_back({due, std::string(buf.data(), static_cast<std::size_t>(n))});
      }
    }
  }
}

}  // namespace dw::test
