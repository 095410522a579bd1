#pragma once
// How the seats put the local player back on foot when the car under it is gone: the room
// manager (rooms) implements it and installs itself on the device. It forgets the old avatar,
// takes its network object out of the room, and makes a new avatar at the given pose.
#include "engine/core/Link.h"
#include "engine/core/Math.h"

namespace characters {

class AvatarRespawn : public engine::Link<AvatarRespawn> {
 public:
  virtual void respawnOnFoot(const engine::Vec3& position, const engine::Quat& rotation) = 0;
};

}  // namespace characters
