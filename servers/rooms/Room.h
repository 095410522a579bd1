#pragma once
// One room: its players (by actor id, in joining order), shared player and room properties, and
// the network objects with the owner of each of their views. Every rule about who may do what
// in a room lives here; the server only routes a peer's message to its room.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include "protocol/realtime/Messages.h"
#include "servers/rooms/Session.h"

namespace roomserver {

class Lobby;

class Room {
 public:
  // Actor ids run from 1 to `lastActor` and then start again at 1, skipping the ones in use.
  Room(std::string name, Lobby& lobby, realtime::protocol::RoomOptions options, spdlog::logger& log,
       int32_t lastActor = realtime::protocol::kMaxActor);

  const std::string& name() const { return name_; }
  Lobby& lobby() const { return lobby_; }
  const realtime::protocol::RoomOptions& options() const { return options_; }
  int64_t createdMs() const { return createdMs_; }  ///< Unix time (ms) it was made
  size_t playerCount() const { return sessions_.size(); }
  // At its player limit, or (in a room whose ids end below that) with every actor id held.
  bool full() const {
    return sessions_.size() >= options_.maxPlayers || sessions_.size() >= static_cast<size_t>(lastActor_);
  }
  bool listed() const { return options_.visible && options_.open; }
  bool joinable() const { return options_.open && !full(); }
  bool empty() const { return sessions_.empty(); }
  int32_t masterActor() const { return members_.empty() ? 0 : members_.begin()->first; }
  const std::vector<Session*>& sessions() const { return sessions_; }
  Session* member(int32_t actor) const {
    auto it = members_.find(actor);
    return it == members_.end() ? nullptr : it->second.session;
  }
  realtime::protocol::RoomListEntry listEntry() const;

  // Adds the player (the caller checked that the room takes it), sends it the room and its
  // objects and tells the others.
  void join(Session& s, realtime::protocol::Properties properties, bool created);
  // Removes the player with its objects; views of others' objects that it owned go back to their
  // creators. Tells the others.
  void leave(Session& s);

  // Each answers Reason::None when done, otherwise why it was refused (nothing changed).
  realtime::protocol::Reason setPlayerProperties(Session& s, const realtime::protocol::Properties& update);
  realtime::protocol::Reason setRoomProperties(Session& s, const realtime::protocol::Properties& update);
  realtime::protocol::Reason call(Session& s, const realtime::protocol::Rpc& rpc);
  realtime::protocol::Reason instantiate(Session& s, const realtime::protocol::Instantiate& m);
  realtime::protocol::Reason destroy(Session& s, int32_t viewId);
  // Who may move a view (docs/ownership.md): its object's creator, to anyone; the member the
  // creator granted a takeover to, to itself; the owner, back to the creator. Any other transfer
  // is refused and logged as a refused takeover.
  realtime::protocol::Reason transferOwnership(Session& s, int32_t viewId, int32_t owner);
  // The creator of the view's object grants a takeover of this one view to `actor` (0 withdraws
  // it): a car's view, not its seats' views, which stay with the creator.
  realtime::protocol::Reason allowTakeover(Session& s, int32_t viewId, int32_t actor);
  // Relays a state-stream packet to the other players: only the entries of views the sender owns
  // pass (the received packet itself is relayed when they all do). Answers the entries refused.
  size_t relayStream(Session& s, ENetPacket* packet, const std::vector<realtime::protocol::StreamEntryView>& entries);

 private:
  struct Member {
    Session* session;
    realtime::protocol::Properties properties;
  };
  struct View {
    int32_t root;     ///< the first view of its object
    int32_t creator;
    int32_t owner;
    int32_t takeoverBy = 0;  ///< the member the creator lets take this view over, or 0
  };
  struct Object {
    int32_t creator;
    std::string templateName;
    glm::vec3 position;
    glm::quat rotation;
    std::vector<int32_t> viewIds;
  };
  int32_t freeActor();
  realtime::protocol::PlayerEntry entryOf(int32_t actor, const Member& m, bool forSelf) const;
  realtime::protocol::Instantiated announcement(const Object& o) const;
  bool ownsStream(const Session& s, int32_t viewId) const;

  std::string name_;
  Lobby& lobby_;
  realtime::protocol::RoomOptions options_;
  int64_t createdMs_;
  spdlog::logger& log_;
  int32_t lastActor_;
  int32_t nextActor_ = 1;
  std::map<int32_t, Member> members_;
  std::vector<Session*> sessions_;  ///< members in actor order
  realtime::protocol::Properties properties_;
  std::map<int32_t, Object> objects_;  ///< by first view id
  std::unordered_map<int32_t, View> views_;
};

}  // namespace roomserver
