#pragma once
// The town root of the main scene. The holder remembers the town root it is linked to (a child
// of the holder's object), switches it off when it wakes, so the game starts in the menu, and
// survives scene loads with it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace ui {

class CrossRoadsSceneHolder : public engine::Component {
  ENGINE_COMPONENT(CrossRoadsSceneHolder)
 public:
  engine::Ref<engine::GameObject> gameObjectLinked;  ///< the town root

  // Settings: "gameObjectLinked": path of the town root below the holder's object.
  void configure(const nlohmann::json& settings) override;
  void awake() override;

  // The town root, or null before the main scene is built.
  static engine::GameObject* GameObjectInstance(engine::Device& device);

  struct Shared {
    engine::Ref<engine::GameObject> gameObjectInstance;
  };

 private:
  std::string linkedPath_;
};

}  // namespace ui
