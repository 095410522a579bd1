/*
 * Tests the local avatar against a fixed box each physics step and publishes the result in a flag
 * that the device's tents share.
 */
#include "driving/CampFirstPersonAreaTrigger.h"

#include "driving/LocalAvatar.h"
#include "driving/TownWindows.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace driving {

bool& CampFirstPersonAreaTrigger::playerInsideCampTent(engine::Device& device) {
  return device.global<Shared>().playerInsideCampTent;
}

void CampFirstPersonAreaTrigger::start() {
  tentAreaTestPosition = transform().position();
  // A scale of (4, 3, 6) gives (2, 1.5, 3). The box stays aligned with the world axes, whatever
  // the object's rotation.
  tentAreaTestHalfExtent = transform().lossyScale() * 0.5f;
}

void CampFirstPersonAreaTrigger::fixedUpdate() {
  const LocalAvatar* avatar = LocalAvatar::of(device());
  const engine::GameObject* avatarObject = localAvatarObject(device());
  // Without an avatar both flags keep their last values.
  if (!avatar || !avatarObject) return;
  const engine::Vec3 p = avatarObject->transform().position();
  const engine::Vec3 d = glm::abs(p - tentAreaTestPosition);
  // Strict comparison: with a half-extent of 2, an avatar exactly 2 m from the centre is outside.
  const bool inBox = d.x < tentAreaTestHalfExtent.x && d.y < tentAreaTestHalfExtent.y && d.z < tentAreaTestHalfExtent.z;
  const int state = avatar->avatarState();
  playerInsideCampTentLocalCheck = inBox && state != LocalAvatar::Driving && state != LocalAvatar::Passenger;
  playerInsideCampTent(device()) = playerInsideCampTentLocalCheck;
}

}  // namespace driving
