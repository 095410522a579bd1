#pragma once
// A lobby: the rooms it lists and the peers that watch the list. Peers in a lobby get the whole
// list when they join it and then, once per server poll, the rooms that changed since.
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/realtime/Messages.h"

namespace roomserver {

class Room;
struct Session;

class Lobby {
 public:
  Lobby(std::string app, std::string name) : app_(std::move(app)), name_(std::move(name)) {}
  const std::string& app() const { return app_; }
  const std::string& name() const { return name_; }

  void addMember(Session& s);
  void removeMember(Session& s);
  const std::vector<Session*>& members() const { return members_; }

  void addRoom(Room& room);
  void removeRoom(Room& room);
  const std::vector<Room*>& rooms() const { return rooms_; }
  // The room's count, limit or listing changed (or it is gone).
  void changed(const Room& room);
  // The listed rooms of the other nodes of the service (from the directory), by name. With
  // `tell`, members hear what changed with the next changes.
  void setRemoteRooms(std::map<std::string, realtime::protocol::RoomListEntry> rooms, bool tell);

  realtime::protocol::RoomList fullList() const;
  // The rooms that changed since the last call; false when none did.
  bool takeChanges(realtime::protocol::RoomList& out);

  bool unused() const { return members_.empty() && rooms_.empty(); }

 private:
  void changed(const std::string& name);
  // This node's room of that name if it is listed, else another node's; null when neither.
  const realtime::protocol::RoomListEntry* listed(const std::string& name,
                                                  realtime::protocol::RoomListEntry& scratch) const;

  std::string app_, name_;
  std::vector<Session*> members_;
  std::vector<Room*> rooms_;  ///< in creation order
  std::unordered_map<std::string, Room*> byName_;
  std::map<std::string, realtime::protocol::RoomListEntry> remote_;
  std::vector<std::string> changed_;
  std::set<std::string> changedSet_;
};

}  // namespace roomserver
