#pragma once
// Tells the physics, when its object starts, to ignore contacts between the object's collider and
// one other collider (a gate that lets one car through, a bench the avatar sits into).
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Collider;
}

namespace rooms {

class IgnoreCollider : public engine::Component {
  ENGINE_COMPONENT(IgnoreCollider)
 public:
  engine::Ref<engine::Collider> otherCollider;

  // Settings: "otherCollider": the other collider's object, as a path from this object's root
  // ("Gate/Bar") or, when no such path exists, the name of an object of the world.
  void configure(const nlohmann::json& settings) override;
  void start() override;

 private:
  std::string otherColliderPath_;
};

}  // namespace rooms
