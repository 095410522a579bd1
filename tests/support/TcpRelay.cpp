/*
 * Passes TCP bytes between clients and a local target, holding back one direction on request. An
 * accept thread starts one relay thread per connection, and each of these opens its own connection
 * to the target and copies whatever poll reports. hold_ and the byte counters are shared atomics,
 * so a test can change or read them while connections are open. Every poll ends after 50 ms at the
 * latest, which is how the threads notice stopping_.
 */
#include "support/TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace testsupport {

namespace {
sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}
}  // namespace

TcpRelay::TcpRelay(uint16_t targetPort, Hold hold) : target_(targetPort), hold_(hold) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = loopback(0);
  socklen_t length = sizeof a;
  // Binds to port 0 and asks for the address afterwards, which gives the port the system chose.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    throw std::runtime_error("the relay cannot listen");
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay() {
  stopping_ = true;
  // The acceptor is joined first, so no new relay thread can be added while the others are joined
  // below.
  acceptor_.join();
  ::close(listener_);
  std::lock_guard lock(mutex_);
  for (auto& t : threads_) t.join();
}

void TcpRelay::acceptLoop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    ++connections_;
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, client] { relay(client); });
  }
}

// Keeps its state between calls, since a read may end inside a header or a body. Header bytes 17
// 03 03 01 2c give a length of 1 x 256 + 44 = 300, over 100, so the request counts as seen; a body
// of 53 bytes would not.
void TcpRelay::RecordWatch::feed(const char* bytes, size_t n) {
  constexpr unsigned char kApplicationData = 0x17;
  constexpr size_t kLongerThanAFinished = 100;
  while (n > 0) {
    if (bodyLeft > 0) {
      const size_t skip = std::min(bodyLeft, n);
      bodyLeft -= skip;
      bytes += skip;
      n -= skip;
      continue;
    }
    header.push_back(*bytes++);
    --n;
    if (header.size() < 5) continue;
    // The casts matter where char is signed: a length byte of 0x80 or more would otherwise turn
    // negative.
    bodyLeft = (static_cast<size_t>(static_cast<unsigned char>(header[3])) << 8) | static_cast<unsigned char>(header[4]);
    if (static_cast<unsigned char>(header[0]) == kApplicationData && bodyLeft > kLongerThanAFinished) requestSeen = true;
    header.clear();
  }
}

// Moves bytes both ways until either side closes or the relay stops.
void TcpRelay::relay(int client) {
  // Stays -1 without a target or when the connect fails; the client is then still read, and its
  // bytes count as held.
  int upstream = -1;
  if (target_) {
    upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(target_);
    if (::connect(upstream, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      ::close(upstream);
      upstream = -1;
    }
  }
  char buffer[16384];
  RecordWatch watch;
  while (!stopping_) {
    pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    if (::poll(p, upstream >= 0 ? 2 : 1, 50) <= 0) continue;
    // A hang-up or an error also sets revents; the read then returns 0 or less and ends the loop.
    if (p[0].revents) {
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      // Checked for each chunk, so hold() also affects connections already open.
      if (hold_ == Hold::Requests || upstream < 0) {
        bytesHeld_ += n;
      } else {
        watch.feed(buffer, static_cast<size_t>(n));
        bytesToTarget_ += n;
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a signal that would
        // end the test process.
        if (::send(upstream, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      }
    }
    if (upstream >= 0 && p[1].revents) {
      const ssize_t n = ::read(upstream, buffer, sizeof buffer);
      if (n <= 0) break;
      // Until the request has been seen, the server's bytes still pass, so the handshake can
      // finish.
      if (hold_ == Hold::Answers && watch.requestSeen) bytesHeld_ += n;
      else if (::send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
    }
  }
  ::close(client);
  if (upstream >= 0) ::close(upstream);
}

}  // namespace testsupport
