#pragma once
// The first-person camera on the local avatar (its "playerCamera" child). It starts off and is
// switched on while the avatar is in a tent (CampFirstPersonAreaTrigger) and off again when it
// leaves; each switch also sets the follow camera's distances to 3.5 m. While it has a target it
// turns with the target's yaw (plus rotationModifier and the look strip's swing) and rides at the
// target's height plus `height`, both smoothed; its x and z stay.
//
// Content: { "type": "FirstPersonCameraController", "target": path (empty: the avatar it is on),
//   "rotationModifier": degrees }.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace driving {

class FirstPersonCameraController : public engine::Component {
  ENGINE_COMPONENT(FirstPersonCameraController)
 public:
  engine::Ref<engine::GameObject> target;
  engine::Ref<engine::Camera> fpsCamera;
  float rotationModifier = 90;    ///< degrees added to the target's yaw
  float rotationMultiplier = 165; ///< degrees of look-strip swing at full deflection
  float rotationDamping = 1;      ///< 1/s
  float height = 1.6f;            ///< above the target (m)
  float heightDamping = 2;        ///< 1/s
  bool inTent = false;            ///< the tent flag as last seen

  static constexpr float kSwitchDistance = 3.5f;  ///< m, the follow camera's distances at each switch

  void configure(const nlohmann::json& settings) override;
  void awake() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  bool onLocalAvatar() const;
  std::string targetPath_;
  bool targetSet_ = false;
};

}  // namespace driving
