#pragma once
// A peer of the room service that speaks the protocol by hand, for tests of what the server does
// with messages no honest client sends.
#include <cstdint>
#include <type_traits>
#include <vector>

#include <enet/enet.h>

#include "protocol/realtime/Messages.h"

namespace realtimetest {

namespace pr = realtime::protocol;

// A peer with its own ENet host that sends whatever bytes a test gives it.
class RawPeer {
 public:
  explicit RawPeer(uint16_t port, const char* host = "127.0.0.1") {
    host_ = enet_host_create(nullptr, 1, pr::kChannelCount, 0, 0);
    ENetAddress a{};
    enet_address_set_host(&a, host);
    a.port = port;
    peer_ = enet_host_connect(host_, &a, pr::kChannelCount, 0);
  }
  ~RawPeer() { enet_host_destroy(host_); }

  void sendBytes(const std::vector<uint8_t>& bytes, bool reliable = true) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, reliable ? pr::kReliableChannel : pr::kStreamChannel, p) != 0) enet_packet_destroy(p);
    enet_host_flush(host_);
  }
  template <class M>
  void send(const M& m) {
    sendBytes(pr::encode(m), !std::is_same_v<M, pr::StreamTick>);
  }
  void pump() {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true, disconnectReason = pr::reasonFromCode(e.data);
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        received.push_back(pr::decodeServerMessage({e.packet->data, e.packet->dataLength}));
        enet_packet_destroy(e.packet);
      }
    }
  }
  template <class M>
  std::vector<M> all() const {
    std::vector<M> out;
    for (const auto& m : received)
      if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
    return out;
  }
  bool refused(pr::MessageType op, pr::Reason reason) const {
    for (const auto& f : all<pr::OperationFailed>())
      if (f.operation == op && f.reason == reason) return true;
    return false;
  }

  bool connected = false;
  bool disconnected = false;
  pr::Reason disconnectReason = pr::Reason::None;
  std::vector<pr::ServerMessage> received;

 private:
  ENetHost* host_;
  ENetPeer* peer_;
};

}  // namespace realtimetest
