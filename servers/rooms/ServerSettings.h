#pragma once
// What brakora-rooms is told by the [rooms] section of the configuration (and the command line).
#include <cstdint>
#include <string>
#include <vector>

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
  uint16_t metricsPort = 0;          ///< HTTP port of the Prometheus page; 0: none

  // Several nodes as one service (empty directory: this node is alone, and takes no tickets).
  std::string directory;             ///< "redis://HOST:PORT[/DB]" of the shared directory
  std::string nodeId;                ///< this node's name in it (empty: public host and port)
  std::string publicHost;            ///< the address clients are sent to (empty: listen)
  uint16_t publicPort = 0;           ///< the port clients are sent to (0: the bound port)
  std::vector<uint8_t> joinTicketKey;  ///< shared by every node; signs and checks join tickets
  uint32_t ticketSeconds = 10;       ///< how long a join ticket holds
  uint32_t directoryRefreshMs = 1000;  ///< how often the node writes its state and reads the others'
  uint32_t directoryTtlMs = 3000;    ///< a node that stops writing leaves the directory after this

  // Keys: rooms.listen, rooms.port, rooms.max_peers, rooms.max_room_players,
  // rooms.peer_timeout_ms, rooms.messages_per_second, rooms.ticks_per_second, rooms.metrics_port,
  // rooms.directory, rooms.node_id, rooms.public_host, rooms.public_port, rooms.ticket_seconds,
  // rooms.directory_refresh_ms, rooms.directory_ttl_ms, rooms.kick_cooldown_seconds, and
  // keys.join_ticket_key with a directory.
  static ServerSettings fromConfig(const engine::Config& config);
};

}  // namespace roomserver
