#include "servers/rooms/Lobby.h"

#include <algorithm>

#include "servers/rooms/Room.h"

namespace roomserver {

using namespace realtime::protocol;

void Lobby::addMember(Session& s) {
  if (std::find(members_.begin(), members_.end(), &s) == members_.end()) members_.push_back(&s);
}

void Lobby::removeMember(Session& s) { std::erase(members_, &s); }

void Lobby::addRoom(Room& room) {
  rooms_.push_back(&room);
  byName_[room.name()] = &room;
  changed(room);
}

void Lobby::removeRoom(Room& room) {
  std::erase(rooms_, &room);
  byName_.erase(room.name());
  changed(room);
}

void Lobby::changed(const Room& room) {
  if (changedSet_.insert(room.name()).second) changed_.push_back(room.name());
}

RoomList Lobby::fullList() const {
  RoomList list{};
  list.full = true;
  for (const Room* r : rooms_)
    if (r->listed()) list.entries.push_back(r->listEntry());
  return list;
}

bool Lobby::takeChanges(RoomList& out) {
  if (changed_.empty()) return false;
  out = RoomList{};
  for (const std::string& name : changed_) {
    auto it = byName_.find(name);
    if (it != byName_.end() && it->second->listed()) out.entries.push_back(it->second->listEntry());
    else out.entries.push_back(RoomListEntry{name, 0, 0, true});
  }
  changed_.clear();
  changedSet_.clear();
  return true;
}

}  // namespace roomserver
