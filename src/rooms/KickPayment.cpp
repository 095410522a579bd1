/*
 * Looks up the scene's buy pop-up by object name; a missing object or component gives null.
 */
#include "rooms/KickPayment.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace rooms {

KickPayment* KickPayment::find(engine::World& world) {
  engine::GameObject* go = world.find(kSceneObjectName);
  return go ? go->getComponent<KickPayment>() : nullptr;
}

}  // namespace rooms
