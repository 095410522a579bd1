/*
 * Tracks a lobby's members, its own rooms and those of other nodes, and collects the names of
 * rooms that changed. Only names are queued: takeChanges() looks each one up when it runs, so
 * several changes to one room between two calls become a single entry with its latest state.
 */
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

void Lobby::changed(const Room& room) { changed(room.name()); }

void Lobby::changed(const std::string& name) {
  if (changedSet_.insert(name).second) changed_.push_back(name);
}

void Lobby::setRemoteRooms(std::map<std::string, RoomListEntry> rooms, bool tell) {
  if (tell) {
    // Both passes compare with the old remote_, so they must run before it is replaced: the first
    // finds names that vanished, the second new or altered ones.
    for (const auto& [name, entry] : remote_)
      if (!rooms.count(name)) changed(name);
    for (const auto& [name, entry] : rooms) {
      auto it = remote_.find(name);
      if (it == remote_.end() || !(it->second == entry)) changed(name);
    }
  }
  remote_ = std::move(rooms);
}

const RoomListEntry* Lobby::listed(const std::string& name, RoomListEntry& scratch) const {
  if (auto it = byName_.find(name); it != byName_.end()) {
    // An unlisted local room also hides a remote room of the same name, as in fullList().
    if (!it->second->listed()) return nullptr;
    scratch = it->second->listEntry();
    return &scratch;
  }
  auto it = remote_.find(name);
  return it == remote_.end() ? nullptr : &it->second;
}

RoomList Lobby::fullList() const {
  RoomList list{};
  list.full = true;
  for (const Room* r : rooms_)
    if (r->listed()) list.entries.push_back(r->listEntry());
  for (const auto& [name, entry] : remote_)
    if (!byName_.count(name)) list.entries.push_back(entry);
  return list;
}

bool Lobby::takeChanges(RoomList& out) {
  if (changed_.empty()) return false;
  out = RoomList{};
  RoomListEntry scratch;
  for (const std::string& name : changed_) {
    // A name that is no longer listed goes out with the last field true, where listEntry() sets
    // false.
    if (const RoomListEntry* e = listed(name, scratch)) out.entries.push_back(*e);
    else out.entries.push_back(RoomListEntry{name, 0, 0, true});
  }
  changed_.clear();
  changedSet_.clear();
  return true;
}

}  // namespace roomserver
