#include "driving/CampFirstPersonAreaTrigger.h"

#include "driving/GameLinks.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace driving {

bool& CampFirstPersonAreaTrigger::playerInsideCampTent(engine::Device& device) {
  return device.global<Shared>().playerInsideCampTent;
}

void CampFirstPersonAreaTrigger::start() {
  tentAreaTestPosition = transform().position();
  tentAreaTestHalfExtent = transform().lossyScale() * 0.5f;
}

void CampFirstPersonAreaTrigger::fixedUpdate() {
  const GameLinks& links = GameLinks::of(device());
  const LocalAvatar* avatar = links.avatar();
  if (!avatar) return;
  const engine::Vec3 p = links.localAvatar->transform().position();
  const engine::Vec3 d = glm::abs(p - tentAreaTestPosition);
  const bool inBox = d.x < tentAreaTestHalfExtent.x && d.y < tentAreaTestHalfExtent.y && d.z < tentAreaTestHalfExtent.z;
  const int state = avatar->avatarState();
  playerInsideCampTentLocalCheck = inBox && state != LocalAvatar::Driving && state != LocalAvatar::Passenger;
  playerInsideCampTent(device()) = playerInsideCampTentLocalCheck;
}

}  // namespace driving
