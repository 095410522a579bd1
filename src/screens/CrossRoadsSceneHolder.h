#pragma once
// The town root of the main scene. The holder remembers the town root it is linked to, switches
// it off when it wakes (the game starts in the menu) and survives scene loads with it: the town
// root is a child of the holder's object.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace screens {

class CrossRoadsSceneHolder : public engine::Component {
  ENGINE_COMPONENT(CrossRoadsSceneHolder)
 public:
  engine::Ref<engine::GameObject> gameObjectLinked;  ///< the town root, set by the scene

  void awake() override;

  // The town root, or null before the main scene is built.
  static engine::GameObject* GameObjectInstance(engine::Device& device);
  // The town root exists and is active.
  static bool active(engine::Device& device);

  struct Shared {
    engine::Ref<engine::GameObject> gameObjectInstance;
  };
};

}  // namespace screens
