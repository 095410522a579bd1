#include "rooms/PaidKick.h"

#include "engine/core/World.h"

namespace rooms {

KickTargets* KickTargets::find(engine::World& world) { return world.findOn<KickTargets>(kSceneObjectName); }

KickPayment* KickPayment::find(engine::World& world) { return world.findOn<KickPayment>(kSceneObjectName); }

}  // namespace rooms
