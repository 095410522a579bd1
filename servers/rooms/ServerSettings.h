#pragma once
// What brakora-rooms is told by the [rooms] section of the configuration (and the command line).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/realtime/Limits.h"
#include "servers/rooms/NetworkTemplates.h"

namespace engine {
class Config;
}

namespace roomserver {

// The most peers one ENet host can hold (its peer ids have 12 bits, and the highest means none).
inline constexpr size_t kMaxPeerSlots = 4095;
// Slots kept free beyond every budget: one poll reads up to 256 datagrams, each of which may be
// a new connect, before the budgets are enforced again.
inline constexpr size_t kFreeSlotMargin = 256;

struct ServerSettings {
  std::string listen = "127.0.0.1";  ///< address to bind ("0.0.0.0" for every interface)
  uint16_t port = 5055;              ///< UDP port; 0 lets the system pick one (tests)
  // Connected players at once; more are refused. ENet walks every peer slot each time it sends,
  // so slots cost CPU even when empty: about one core's worth of players by default.
  uint32_t maxPeers = 1000;
  // Peers that have not become players: connects whose handshake is under way (their source
  // may be forged) and connections that have not said hello. Each kind has its own budget and
  // deadline, apart from the players' slots. Over the handshake budget the address holding the
  // most handshakes gives way first, and among equals a random one, so that neither a burst of
  // real players nor a flood, forged or not, can push out a real handshake for certain
  // (docs/rooms-admission.md has the reasoning and the odds). ENet numbers a host's peers in
  // 12 bits: players, both budgets and kFreeSlotMargin together stay within kMaxPeerSlots.
  uint32_t maxHalfOpen = 2048;        ///< handshakes under way
  uint32_t handshakeDeadlineMs = 3000;
  uint32_t maxUngreeted = 256;        ///< connected peers that have not said hello
  uint32_t helloDeadlineMs = 5000;
  uint32_t maxPeersPerAddress = 32;   ///< peers of one IP address, whatever their state
  uint32_t maxRoomPlayers = 32;      ///< the highest player limit a room may have (and the limit of rooms that ask for none)
  uint32_t peerTimeoutMs = 10000;    ///< a peer that stops answering is dropped after this
  double messagesPerSecond = 60;     ///< reliable messages one peer may send, on average
  double messageBurst = 120;
  double ticksPerSecond = 60;        ///< state-stream packets one peer may send, on average
  double tickBurst = 120;
  double lobbyJoinsPerSecond = 1;    ///< lobby joins one peer may make, on average (each sends the room list)
  double lobbyJoinBurst = 3;
  uint32_t maxBadMessages = 8;       ///< malformed messages after which a peer is dropped
  // The account server's key for identity tickets (keys.room_ticket_key, which brakora-rooms
  // reads itself; at least 32 bytes): a hello counts only with a valid ticket signed with it.
  std::vector<uint8_t> ticketKey;
  // The highest actor id a room hands out before it starts again at 1 (tests lower it).
  int32_t lastActor = realtime::protocol::kMaxActor;
  // The templates a peer may instantiate (what content marks; tests add their own).
  std::set<std::string> networkTemplates = contentNetworkTemplates();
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
  // rooms.peer_timeout_ms, rooms.messages_per_second, rooms.ticks_per_second,
  // rooms.lobby_joins_per_second, rooms.max_half_open, rooms.handshake_deadline_ms, rooms.max_ungreeted,
  // rooms.hello_deadline_ms, rooms.max_peers_per_address, rooms.metrics_port,
  // rooms.directory, rooms.node_id, rooms.public_host, rooms.public_port, rooms.ticket_seconds,
  // rooms.directory_refresh_ms, rooms.directory_ttl_ms, rooms.kick_cooldown_seconds, and
  // keys.join_ticket_key with a directory.
  static ServerSettings fromConfig(const engine::Config& config);

  // The ENet peer slots these settings need: the players', both budgets and the margin.
  size_t peerSlots() const;
  // A std::runtime_error naming the settings when they need more slots than ENet has.
  void checkPeerSlots() const;
};

}  // namespace roomserver
