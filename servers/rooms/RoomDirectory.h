#pragma once
// The shared directory of the room nodes, in Redis: which nodes are alive (with the address
// clients reach them at and their load), every node's rooms as its lobbies list them, and the
// room names, each reserved atomically by one node.
//
// Every call into Redis runs on a thread of the directory's own, so a slow or vanished Redis
// never holds up the node's game loop: the node hands its state over with publish(), reads the
// others' from snapshot(), and asks with reserve(), claim() and lookup(), whose answers run in
// deliver() on the node's own thread.
//
// Layout: a set "brakora:nodes" of node ids; per node "brakora:node:ID", its state as JSON with
// an expiry of the directory's time to live, written again at every refresh (a node that dies
// is gone from every listing within that time); per room name "brakora:name:APP\nNAME" holding
// the id of the node that has the room, with the same expiry, renewed by that node.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/logger.h>

struct redisContext;

namespace metrics {
class Counter;
class Histogram;
}  // namespace metrics

namespace roomserver {

struct DirectoryRoom {
  std::string app, lobby, name;
  uint32_t players = 0, maxPlayers = 0;
  bool open = true, visible = true;
  int64_t createdMs = 0;  ///< Unix time (ms), so the oldest of equally full rooms comes first
  std::string node;       ///< filled in when read
};

struct DirectoryNode {
  std::string id, host;
  uint16_t port = 0;
  uint32_t peers = 0;    ///< connected peers
  uint32_t players = 0;  ///< players in its rooms: its load
  std::vector<DirectoryRoom> rooms;
};

// What the directory last read: every live node but this one.
struct DirectorySnapshot {
  std::vector<DirectoryNode> nodes;
  bool reachable = false;  ///< false: Redis did not answer for a time to live; nothing else is known
  const DirectoryNode* node(const std::string& id) const;
  // The room of that name on another node, if one lists it.
  const DirectoryRoom* room(const std::string& app, const std::string& name) const;
};

struct DirectorySettings {
  std::string url;  ///< redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]
  std::string nodeId;
  std::string host;  ///< where clients reach this node
  uint16_t port = 0;
  uint32_t refreshMs = 1000;
  uint32_t ttlMs = 3000;
};

class RoomDirectory {
 public:
  // Parses the address (std::invalid_argument when it is not one) and starts the thread; it
  // connects in the background and says so in the log.
  RoomDirectory(DirectorySettings settings, std::shared_ptr<spdlog::logger> log, metrics::Counter* errors = nullptr,
                metrics::Histogram* latency = nullptr);
  ~RoomDirectory();
  RoomDirectory(const RoomDirectory&) = delete;
  RoomDirectory& operator=(const RoomDirectory&) = delete;

  const DirectorySettings& settings() const { return settings_; }

  // This node's load and rooms, written at once (at most every tenth of a refresh period).
  void publish(uint32_t peers, uint32_t players, std::vector<DirectoryRoom> rooms);
  std::shared_ptr<const DirectorySnapshot> snapshot() const;
  // Counts up each time a new snapshot is read.
  uint64_t snapshotVersion() const;

  // The address without its password, for logs.
  static std::string describe(const std::string& url);
  // The name's key, for reserve, claim, release and lookup.
  static std::string nameKey(const std::string& app, const std::string& name);

  // Answers run in deliver(). `reachable` false: Redis did not answer.
  using Done = std::function<void(bool ok, bool reachable)>;
  // Takes a free name for `node` (this one or another) for `ttlMs`.
  void reserve(const std::string& key, const std::string& node, uint32_t ttlMs, Done done);
  // Takes the name for this node when it is free or already this node's (a reservation another
  // node made for it); renewed from then on with this node's rooms.
  void claim(const std::string& key, Done done);
  // Gives the name up if this node holds it.
  void release(const std::string& key);
  // The node that holds the name (empty: nobody, or Redis did not answer).
  void lookup(const std::string& key, std::function<void(std::string node)> done);
  // Reads the other nodes now, then runs `done` (a fresh look before a random join).
  void refreshNow(std::function<void()> done);

  // Runs the answers that have come in; on the node's thread. True when any ran.
  bool deliver();
  // Requests under way (the node then polls its socket more often).
  bool waiting() const;

 private:
  struct Request;
  void run();
  bool connect();
  void disconnect(const char* why);
  void writeState();
  void readNodes();
  void handle(Request& r);
  void failed(const char* what);

  DirectorySettings settings_;
  std::shared_ptr<spdlog::logger> log_;
  metrics::Counter* errors_;
  metrics::Histogram* latency_;
  std::string host_, user_, password_;
  uint16_t port_ = 6379;
  int db_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::deque<std::unique_ptr<Request>> requests_;
  std::vector<std::function<void()>> answers_;
  size_t underWay_ = 0;
  std::string state_;  ///< this node's JSON, to write
  bool stateDirty_ = false;
  std::shared_ptr<const DirectorySnapshot> snapshot_;
  uint64_t version_ = 0;

  // The thread's own.
  redisContext* redis_ = nullptr;
  bool outage_ = false;  ///< logged once per outage
  double lastGoodRead_ = 0;
  std::vector<std::string> myNames_;  ///< the names to renew, from the last publish
  std::set<std::string> known_;       ///< the other nodes of the last read, for the log
  std::thread thread_;
};

}  // namespace roomserver
