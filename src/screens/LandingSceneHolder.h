#pragma once
// The menu root of the main scene. The first copy on a device becomes the menu root and survives
// scene loads; a second copy (the main scene loaded again) destroys its own object.
#include "engine/core/Component.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace screens {

class LandingSceneHolder : public engine::Component {
  ENGINE_COMPONENT(LandingSceneHolder)
 public:
  void awake() override;

  // The menu root, or null before the main scene is built.
  static engine::GameObject* GameObjectInstance(engine::Device& device);
  // The menu root exists and is active.
  static bool active(engine::Device& device);
};

}  // namespace screens
