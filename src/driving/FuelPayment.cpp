/*
 * Reaches the buy pop-up by scene object name or from a kept Component reference, where a
 * component of another kind also gives null.
 */
#include "driving/FuelPayment.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace driving {

FuelPayment* FuelPayment::find(engine::World& world) {
  engine::GameObject* go = world.find(kSceneObjectName);
  return go ? go->getComponent<FuelPayment>() : nullptr;
}

FuelPayment* FuelPayment::of(const engine::Ref<engine::Component>& component) {
  return dynamic_cast<FuelPayment*>(component.get());
}

}  // namespace driving
