#pragma once
// A part of a wardrobe item that is worn on one of the avatar's limbs (a trouser leg on a thigh, a
// shoe on a foot): after the frame's animation it takes that limb's world pose, so the clothes
// move with the body while the wardrobe keeps one object per clothing sub-category.
//
// Content: { "type": "FollowLimb", "limb": "Model/Hips/LegL" } (a path below the avatar).
#include <string>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace characters {

class FollowLimb : public engine::Component {
  ENGINE_COMPONENT(FollowLimb)
 public:
  engine::Ref<engine::GameObject> limb;

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void lateUpdate() override;

 private:
  std::string limbPath_;
};

}  // namespace characters
