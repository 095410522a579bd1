#pragma once
// The room service: one ENet host that keeps the peers' sessions, the lobbies and the rooms of
// every app version. It has no thread of its own: poll() handles what has arrived and sends what
// that produced, so a test pumps it beside its clients and brakora-rooms calls it in a loop.
//
// With a directory in the settings the node is one of several that form one service: lobbies
// list every node's rooms, a join of another node's room is answered with a redirect and a join
// ticket, and a player sent here with a ticket enters the room it names (RoomServerCluster.cpp).
//
// A peer's bad message (malformed, oversized, unknown, of another protocol version, or an act it
// may not do) is dropped with a log line; a peer that keeps sending them is dropped. Nothing a
// peer sends reaches other peers except through the room's rules, which stamp the sender.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include "protocol/realtime/Messages.h"
#include "servers/metrics/Metrics.h"
#include "servers/rooms/Kicks.h"
#include "servers/rooms/Lobby.h"
#include "servers/rooms/Room.h"
#include "servers/rooms/RoomDirectory.h"
#include "servers/rooms/RoomMetrics.h"
#include "servers/rooms/ServerSettings.h"
#include "servers/rooms/Session.h"

namespace roomserver {

// How long the server takes from reading a batch of datagrams to handing what they produced to
// the socket: the time the relay itself adds to a message, in 5 µs steps up to 10 ms.
class BatchTimes {
 public:
  static constexpr uint32_t kStepMicros = 5;
  void record(uint32_t micros);
  uint64_t count() const { return count_; }
  // The time under which fraction `p` of the batches took (the top of its 5 µs step).
  uint32_t percentile(double p) const;
  // The batches recorded since `earlier` (a copy taken before).
  BatchTimes since(const BatchTimes& earlier) const;

 private:
  std::array<uint64_t, 2000> buckets_{};
  uint64_t count_ = 0;
};

struct ServerStats {
  size_t peers = 0;
  size_t rooms = 0;
  size_t lobbies = 0;
  uint64_t messages = 0;     ///< handled
  uint64_t rateDropped = 0;  ///< over a peer's message rate
  uint64_t rejected = 0;     ///< malformed, unknown, oversized or not allowed
  uint64_t kicks = 0;        ///< players kicked out of their rooms
  uint64_t packetsIn = 0, packetsOut = 0;  ///< UDP datagrams since the start
  uint64_t bytesIn = 0, bytesOut = 0;
  size_t waitingBytes = 0;  ///< held for all peers: packets being put together or not yet read
  size_t halfOpen = 0;      ///< handshakes under way
  size_t ungreeted = 0;     ///< connected peers that have not said hello
  uint64_t handshakesDropped = 0;  ///< over the budget or the deadline
  uint64_t ungreetedDropped = 0;   ///< no hello in time, or over the budget
  BatchTimes batches;
};

// The most a peer's packets may hold on the server while they wait to be put together or read:
// sixteen of the longest client messages, far more than a burst of the game's messages needs.
inline constexpr size_t kMaxWaitingBytesPerPeer = 16 * realtime::protocol::kMaxClientMessageBytes;

class RoomServer {
 public:
  // Binds the UDP port; a ConfigError-like std::runtime_error when it cannot.
  explicit RoomServer(ServerSettings settings, std::shared_ptr<spdlog::logger> log = nullptr);
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  uint16_t port() const { return port_; }
  const ServerSettings& settings() const { return settings_; }
  spdlog::logger& log() const { return *log_; }

  // Handles every event that has arrived, waiting up to `timeoutMs` for the first, then sends
  // what they produced (room list changes included). Answers the number of events handled.
  size_t poll(uint32_t timeoutMs);

  // Tells every peer that the server stops and sends it at once.
  void shutdown();

  ServerStats stats() const;
  // The metrics page's contents (brakora-rooms serves it when a metrics port is set).
  const metrics::Registry& metrics() const { return registry_; }
  // This node's name in the directory (empty when alone).
  const std::string& nodeId() const { return nodeId_; }

  // The service's own time (s), which the kick cool-downs count on; steady, from the start.
  double serverSeconds() const { return clock_(); }
  // Another time source (tests step it by hand).
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

 private:
  void onConnect(ENetPeer* peer);
  void onReceive(Session& s, ENetPacket* packet);
  void onDisconnect(ENetPeer* peer);
  void handle(Session& s, const realtime::protocol::ClientMessage& message);
  // A message the peer should not have sent: logged, counted, and the peer dropped after too many.
  void reject(Session& s, realtime::protocol::Reason reason, const std::string& what);
  // Ends the session now (it leaves its room and lobby) and disconnects the peer with `reason`.
  void close(Session& s, realtime::protocol::Reason reason);
  void fail(Session& s, realtime::protocol::MessageType operation, realtime::protocol::Reason reason);
  // Ends the session and frees its slot at once (a peer that never became a player).
  void evict(Session& s, realtime::protocol::Reason reason);
  // Keeps handshakes under way and peers without a hello within their budgets and deadlines.
  void enforceBudgets();
  void enforceHandshakes(double now);
  // ENet's look at every datagram before it handles it (counts connects).
  static int interceptDatagram(ENetHost* host, ENetEvent* event);
  static thread_local RoomServer* polling;  ///< the server whose poll runs on this thread

  void hello(Session& s, const realtime::protocol::Hello& m);
  void joinLobby(Session& s, const std::string& name);
  void leaveLobby(Session& s, bool tell);
  void createRoom(Session& s, const realtime::protocol::CreateRoom& m);
  void joinRoom(Session& s, const realtime::protocol::JoinRoom& m);
  void joinRandomRoom(Session& s, const realtime::protocol::JoinRandomRoom& m);
  void enterRoom(Session& s, Room& room, realtime::protocol::Properties properties, bool created);
  void leaveRoom(Session& s);
  void kickPlayer(Session& s, int32_t targetActor);
  void streamTick(Session& s, ENetPacket* packet);
  // Makes the room here and enters it (the name is free here, and reserved when in a cluster).
  void openRoom(Session& s, const std::string& name, const std::string& lobbyName,
                const realtime::protocol::RoomOptions& options, realtime::protocol::Properties properties);
  // The fullest listed room of the lobby with a free place (the oldest among equals), leaving out
  // the rooms `joining` was kicked out of less than the cool-down ago.
  Room* bestRoom(const std::string& app, const std::string& lobbyName, const Session* joining = nullptr) const;
  // The player was kicked out of the room less than the cool-down ago.
  bool kickedOutOf(const Session& s, const Room& room) const;

  // ---- several nodes (RoomServerCluster.cpp) ----
  void startCluster();
  void clusterCreate(Session& s, const std::string& name, const std::string& lobbyName,
                     const realtime::protocol::RoomOptions& options, realtime::protocol::Properties properties);
  void clusterJoin(Session& s, const realtime::protocol::JoinRoom& m);
  void clusterJoinRandom(Session& s, const std::string& lobbyName, realtime::protocol::Properties properties);
  void joinWithTicket(Session& s, const realtime::protocol::JoinWithTicket& m);
  // Sends the player to `node` with a join ticket for what `claims` say.
  void redirect(Session& s, realtime::protocol::MessageType operation, const DirectoryNode& node,
                std::map<std::string, std::string> claims);
  // The session of that id if it is still here and not going (a directory answer came late).
  Session* stillHere(uint32_t id);
  // Each poll: answers of the directory, this node's state to it, other nodes' rooms to lobbies.
  void syncDirectory();
  void listRemoteRooms(Lobby& lobby, bool tell);
  void directoryChanged() { directoryDirty_ = true; }

  // Rooms and lobbies by app version and name (app versions never meet).
  static std::string key(const std::string& app, const std::string& name);
  Lobby& lobby(const std::string& app, const std::string& name);
  void dropLobbyIfUnused(Lobby& lobby);
  std::string lobbyOf(const Session& s, const std::string& requested) const;
  std::string freeRoomName(const std::string& app);
  void sendRoomListChanges();

  ServerSettings settings_;
  std::shared_ptr<spdlog::logger> log_;
  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  uint32_t nextSessionId_ = 1;
  uint64_t nextRoomNumber_ = 1;
  size_t greeted_ = 0;
  bool eventsLeft_ = false;  ///< the last poll stopped at its limit with events still in ENet
  std::unordered_map<uint32_t, std::unique_ptr<Session>> sessions_;
  std::map<std::string, std::unique_ptr<Lobby>> lobbies_;  ///< by app version and name
  std::map<std::string, std::unique_ptr<Room>> rooms_;     ///< by app version and name
  std::vector<realtime::protocol::StreamEntryView> streamScratch_;
  struct Handshake {
    uint32_t connectID = 0;  ///< the connect this slot saw last
    double since = 0;        ///< server seconds when it was first seen
  };
  std::vector<Handshake> handshakes_;  ///< by peer slot
  double nextBudgetCheck_ = 0, nextBudgetReport_ = 0;
  size_t connectsSinceCheck_ = 0;
  uint64_t reportedHandshakesDropped_ = 0, reportedUngreetedDropped_ = 0;
  ServerStats counters_;
  double startSeconds_ = 0;
  std::function<double()> clock_;
  Kicks kicks_;

  metrics::Registry registry_;
  RoomMetrics metrics_{registry_};
  std::unique_ptr<RoomDirectory> directory_;
  std::string nodeId_;
  bool directoryDirty_ = true;
  double lastPublish_ = -1;
  uint64_t seenSnapshot_ = 0;
  // Players this node sent to each other node since the directory was last read: added to that
  // node's load, so that the creates of one refresh period do not all go to the same node.
  std::map<std::string, uint32_t> sentSince_;
  std::mt19937_64 random_;
  size_t playersInRooms_ = 0;
};

}  // namespace roomserver
