/*
 * Searches of the room's player list; the pointers they return point into that vector, so use them
 * only until the list changes.
 */
#include "platform/realtime/Room.h"

namespace realtime {

std::vector<const Player*> Room::otherPlayers() const {
  std::vector<const Player*> out;
  for (const Player& p : players_)
    if (!p.isLocal) out.push_back(&p);
  return out;
}

const Player* Room::player(int32_t actorId) const {
  for (const Player& p : players_)
    if (p.actorId == actorId) return &p;
  return nullptr;
}

Player* Room::findPlayer(int32_t actorId) { return const_cast<Player*>(player(actorId)); }

}  // namespace realtime
