#pragma once
// A player in the current room as this device sees it. Reports hand out copies or references that
// stay valid until the next dispatch; keep the actor id to find a player again.
#include <cstdint>
#include <string>

#include "protocol/realtime/Value.h"

namespace realtime {

using protocol::Properties;
using protocol::Value;

struct Player {
  int32_t actorId = 0;       ///< the player's number in the room (from 1, in joining order); 0 outside a room
  std::string nickname;
  std::string userId;        ///< known for the local player, for others when the room publishes user ids
  Properties properties;     ///< shared properties, as last set by the player
  bool isLocal = false;
};

}  // namespace realtime
