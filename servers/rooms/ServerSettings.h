#pragma once
// What brakora-rooms is told by the [rooms] section of the configuration (and the command line).
#include <cstdint>
#include <string>

namespace engine {
class Config;
}

namespace roomserver {

struct ServerSettings {
  std::string listen = "127.0.0.1";  ///< address to bind ("0.0.0.0" for every interface)
  uint16_t port = 5055;              ///< UDP port; 0 lets the system pick one (tests)
  // Connected players at once; more are refused. ENet walks every peer slot each time it sends,
  // so slots cost CPU even when empty: about one core's worth of players by default.
  uint32_t maxPeers = 1000;
  uint32_t maxRoomPlayers = 32;      ///< the highest player limit a room may have (and the limit of rooms that ask for none)
  uint32_t peerTimeoutMs = 10000;    ///< a peer that stops answering is dropped after this
  double messagesPerSecond = 60;     ///< reliable messages one peer may send, on average
  double messageBurst = 120;
  double ticksPerSecond = 60;        ///< state-stream packets one peer may send, on average
  double tickBurst = 120;
  uint32_t maxBadMessages = 8;       ///< malformed messages after which a peer is dropped
  double kickCooldownSeconds = 150;  ///< between two kicks of one player; how long a kicked player stays out

  // Keys: rooms.listen, rooms.port, rooms.max_peers, rooms.max_room_players,
  // rooms.peer_timeout_ms, rooms.messages_per_second, rooms.ticks_per_second,
  // rooms.kick_cooldown_seconds.
  static ServerSettings fromConfig(const engine::Config& config);
};

}  // namespace roomserver
