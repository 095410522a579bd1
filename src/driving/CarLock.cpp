/*
 * Finds the component that answers the lock question on its named scene object.
 */
#include "driving/CarLock.h"

#include "engine/core/World.h"

namespace driving {

CarLockQuestion* CarLockQuestion::find(engine::World& world) { return world.findOn<CarLockQuestion>(kSceneObjectName); }

}  // namespace driving
