/*
 * Publishes the linked town root in a record shared per device, so the static lookups need no
 * holder at hand, and switches the town off. gameObjectLinked has to be set before awake runs,
 * because it is read only there.
 */
#include "screens/CrossRoadsSceneHolder.h"

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace screens {

void CrossRoadsSceneHolder::awake() {
  auto& shared = device().global<Shared>();
  shared.gameObjectInstance = gameObjectLinked;
  if (engine::GameObject* town = gameObjectLinked.get()) town->setActive(false);
  if (!gameObject().parent()) gameObject().dontDestroyOnLoad();
}

engine::GameObject* CrossRoadsSceneHolder::GameObjectInstance(engine::Device& device) {
  // The record is missing until a holder has woken, hence the null check.
  auto* shared = device.findGlobal<Shared>();
  return shared ? shared->gameObjectInstance.get() : nullptr;
}

bool CrossRoadsSceneHolder::active(engine::Device& device) {
  engine::GameObject* root = GameObjectInstance(device);
  return root && root->activeInHierarchy();
}

}  // namespace screens
