#pragma once
// Keeps the object that carries the buttons' click (the "soundManager" object) alive across scene
// loads; a second copy, from the main scene built again, destroys its own object.
#include "engine/core/Component.h"

namespace engine {
class Device;
}

namespace screens {

class ClickingSoundObjectManager : public engine::Component {
  ENGINE_COMPONENT(ClickingSoundObjectManager)
 public:
  static ClickingSoundObjectManager* instance(engine::Device& device);
  void awake() override;
};

}  // namespace screens
