#pragma once
// UDP sockets on several addresses of the loopback range that send ENet handshake openings to a
// room server and never answer its replies: every source stands for another (or a forged) host.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/realtime/Messages.h"
#include "support/EnetConnect.h"

namespace testsupport {

class HandshakeFlood {
 public:
  // `sources` sockets on `prefix` + 1, 2, ... (such as "127.0.3.").
  HandshakeFlood(uint16_t port, int sources, const std::string& prefix) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
    for (int i = 0; i < sources; ++i) {
      const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, (prefix + std::to_string(i + 1)).c_str(), &from.sin_addr);
      if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
        if (fd >= 0) ::close(fd);
        close();
        throw std::runtime_error("handshake flood: no socket on " + prefix + std::to_string(i + 1));
      }
      sockets_.push_back(fd);
    }
  }
  ~HandshakeFlood() { close(); }
  HandshakeFlood(const HandshakeFlood&) = delete;
  HandshakeFlood& operator=(const HandshakeFlood&) = delete;

  // `count` connects, each with a connect id of its own, from the sources in turn.
  void send(int count) {
    for (int i = 0; i < count; ++i) {
      const auto bytes = enetConnectDatagram(next_++, realtime::protocol::kProtocolVersion);
      ::sendto(sockets_[next_ % sockets_.size()], bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_),
               sizeof to_);
    }
  }

 private:
  void close() {
    for (int fd : sockets_) ::close(fd);
    sockets_.clear();
  }
  sockaddr_in to_{};
  std::vector<int> sockets_;
  uint32_t next_ = 1;
};

}  // namespace testsupport
