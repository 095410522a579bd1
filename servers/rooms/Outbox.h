#pragma once
// Sending to peers. A message for several receivers is encoded once into one ENet packet that
// every receiver's queue shares; ENet frees it when the last one has sent it.
#include <span>
#include <vector>

#include <enet/enet.h>

#include "protocol/realtime/Messages.h"
#include "servers/rooms/Session.h"

namespace roomserver {

class Outbox {
 public:
  // A reliable packet, or an unreliable-sequenced one for state streams.
  static ENetPacket* packet(std::span<const uint8_t> bytes, bool reliable = true);
  // Queues `packet` for every session but `except`; frees it if nobody took it.
  static void send(ENetPacket* packet, std::span<Session* const> to, const Session* except = nullptr);
  static void send(ENetPacket* packet, Session& to);
  // Queues a packet the caller keeps owning (a received one being relayed).
  static void share(ENetPacket* packet, std::span<Session* const> to, const Session* except);

  // Messages queued to peers since the start (a packet to five peers counts five), for the
  // metrics; the servers of one process share it.
  static uint64_t queued() { return queued_; }

  template <class M>
  static void send(Session& to, const M& message) {
    send(packet(realtime::protocol::encode(message)), to);
  }
  template <class M>
  static void send(std::span<Session* const> to, const M& message, const Session* except = nullptr) {
    send(packet(realtime::protocol::encode(message)), to, except);
  }

 private:
  static inline uint64_t queued_ = 0;
};

}  // namespace roomserver
