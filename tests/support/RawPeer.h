#pragma once
// A peer of the room service with its own ENet host that sends whatever messages or bytes a test
// gives it and keeps what the server sends, for tests that play a hostile or broken client.
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <enet/enet.h>

#include "protocol/realtime/Messages.h"

namespace realtimetest {

class RawPeer {
 public:
  // `outgoingBytesPerSecond` 0: as fast as the line goes. `from`: the local address to send from
  // (any 127.x.y.z stands for another host).
  explicit RawPeer(uint16_t port, uint32_t outgoingBytesPerSecond = 0, const char* from = nullptr) {
    namespace pr = realtime::protocol;
    ENetAddress local{};
    if (from) enet_address_set_host(&local, from);
    host_ = enet_host_create(from ? &local : nullptr, 1, pr::kChannelCount, 0, outgoingBytesPerSecond);
    ENetAddress a{};
    enet_address_set_host(&a, "127.0.0.1");
    a.port = port;
    peer_ = enet_host_connect(host_, &a, pr::kChannelCount, 0);
  }
  ~RawPeer() { enet_host_destroy(host_); }
  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  void sendBytes(const std::vector<uint8_t>& bytes, bool reliable = true) {
    namespace pr = realtime::protocol;
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(peer_, reliable ? pr::kReliableChannel : pr::kStreamChannel, p) != 0) enet_packet_destroy(p);
    enet_host_flush(host_);
  }
  template <class M>
  void send(const M& m) {
    sendBytes(realtime::protocol::encode(m), !std::is_same_v<M, realtime::protocol::StreamTick>);
  }
  // Sends what is queued (the connect, at first) without reading what has come.
  void flush() { enet_host_flush(host_); }
  void pump() {
    ENetEvent e;
    while (enet_host_service(host_, &e, 0) > 0) {
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (e.type == ENET_EVENT_TYPE_DISCONNECT)
        disconnected = true, disconnectReason = realtime::protocol::reasonFromCode(e.data);
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        received.push_back(realtime::protocol::decodeServerMessage({e.packet->data, e.packet->dataLength}));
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
  bool refused(realtime::protocol::MessageType op, realtime::protocol::Reason reason) const {
    for (const auto& f : all<realtime::protocol::OperationFailed>())
      if (f.operation == op && f.reason == reason) return true;
    return false;
  }

  bool connected = false;
  bool disconnected = false;
  realtime::protocol::Reason disconnectReason = realtime::protocol::Reason::None;
  std::vector<realtime::protocol::ServerMessage> received;

 private:
  ENetHost* host_;
  ENetPeer* peer_;
};

}  // namespace realtimetest
