/*
 * Ties both holders to the per-device instance registry: waking claims the place, and the static
 * lookups read it back.
 */
#include "scenes/KeepAliveObjectHolder.h"

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace scenes {

void KeepAliveObjectHolder::awake() { engine::Instance<KeepAliveObjectHolder>::claim(this); }

KeepAliveObjectHolder* KeepAliveObjectHolder::instance(engine::Device& device) {
  return engine::Instance<KeepAliveObjectHolder>::get(device);
}

void CarModObjectManager::awake() {
  if (!engine::Instance<CarModObjectManager>::claim(this)) return;
  // An object under a parent is not marked to outlive scene loads; a losing copy has already
  // returned above.
  if (!gameObject().parent()) gameObject().dontDestroyOnLoad();
}

CarModObjectManager* CarModObjectManager::instance(engine::Device& device) {
  return engine::Instance<CarModObjectManager>::get(device);
}

}  // namespace scenes
