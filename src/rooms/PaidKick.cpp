/*
 * Finds both sides of a paid kick by their scene object names, through one template.
 */
#include "rooms/PaidKick.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace rooms {

namespace {

// Null stands for a missing object as well as one without a Side.
template <class Side>
Side* findOn(engine::World& world, const char* objectName) {
  engine::GameObject* go = world.find(objectName);
  return go ? go->getComponent<Side>() : nullptr;
}

}  // namespace

KickTargets* KickTargets::find(engine::World& world) { return findOn<KickTargets>(world, kSceneObjectName); }

KickPayment* KickPayment::find(engine::World& world) { return findOn<KickPayment>(world, kSceneObjectName); }

}  // namespace rooms
