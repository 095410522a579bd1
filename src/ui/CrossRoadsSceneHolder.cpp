/*
 * Publishes the linked object in per-device state when the holder wakes, so other code can fetch
 * it through the static getter even while it is inactive.
 */
#include "ui/CrossRoadsSceneHolder.h"

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace ui {

void CrossRoadsSceneHolder::configure(const nlohmann::json& s) { linkedPath_ = s.value("gameObjectLinked", linkedPath_); }

void CrossRoadsSceneHolder::awake() {
  // A link that is already set wins; the configured path is searched only without one.
  if (!gameObjectLinked && !linkedPath_.empty()) gameObjectLinked = gameObject().find(linkedPath_);
  device().global<Shared>().gameObjectInstance = gameObjectLinked;
  if (engine::GameObject* town = gameObjectLinked.get()) town->setActive(false);
  if (!gameObject().parent()) gameObject().dontDestroyOnLoad();
}

engine::GameObject* CrossRoadsSceneHolder::GameObjectInstance(engine::Device& device) {
  auto* shared = device.findGlobal<Shared>();
  return shared ? shared->gameObjectInstance.get() : nullptr;
}

}  // namespace ui
