/*
 * Builds ENet packets and queues one packet to many peers. share() picks the channel from the
 * packet's reliable flag and leaves the packet with its caller; the send() overloads build on it
 * and take the packet over.
 */
#include "servers/rooms/Outbox.h"

#include <stdexcept>

namespace roomserver {

using realtime::protocol::kReliableChannel;
using realtime::protocol::kStreamChannel;

ENetPacket* Outbox::packet(std::span<const uint8_t> bytes, bool reliable) {
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!p) throw std::bad_alloc();
  return p;
}

void Outbox::share(ENetPacket* packet, std::span<Session* const> to, const Session* except) {
  const uint8_t channel = (packet->flags & ENET_PACKET_FLAG_RELIABLE) ? kReliableChannel : kStreamChannel;
  for (Session* s : to)
    if (s != except && !s->closing) {
      enet_peer_send(s->peer, channel, packet);
      ++queued_;
    }
}

void Outbox::send(ENetPacket* packet, std::span<Session* const> to, const Session* except) {
  share(packet, to, except);
  // Each peer queue that accepts the packet raises referenceCount, so 0 means nobody holds it.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void Outbox::send(ENetPacket* packet, Session& to) {
  Session* one[] = {&to};
  send(packet, one);
}

}  // namespace roomserver
