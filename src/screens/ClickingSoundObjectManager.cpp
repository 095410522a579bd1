/*
 * Claims the device's single instance on waking and, if the claim succeeds, keeps its object
 * across scene loads; an object with a parent is left to the lifetime of that parent.
 */
#include "screens/ClickingSoundObjectManager.h"

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace screens {

ClickingSoundObjectManager* ClickingSoundObjectManager::instance(engine::Device& device) {
  return engine::Instance<ClickingSoundObjectManager>::get(device);
}

void ClickingSoundObjectManager::awake() {
  if (!engine::Instance<ClickingSoundObjectManager>::claim(this)) return;
  if (!gameObject().parent()) gameObject().dontDestroyOnLoad();
}

}  // namespace screens
