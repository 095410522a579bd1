/*
 * Makes the holder that claims the device's instance the menu root, and answers lookups from that
 * instance. A holder whose claim fails leaves awake before it can mark its object to survive scene
 * loads.
 */
#include "screens/LandingSceneHolder.h"

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace screens {

void LandingSceneHolder::awake() {
  if (!engine::Instance<LandingSceneHolder>::claim(this)) return;
  if (!gameObject().parent()) gameObject().dontDestroyOnLoad();
}

engine::GameObject* LandingSceneHolder::GameObjectInstance(engine::Device& device) {
  LandingSceneHolder* holder = engine::Instance<LandingSceneHolder>::get(device);
  return holder ? &holder->gameObject() : nullptr;
}

bool LandingSceneHolder::active(engine::Device& device) {
  engine::GameObject* root = GameObjectInstance(device);
  return root && root->activeInHierarchy();
}

}  // namespace screens
