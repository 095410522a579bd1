#pragma once
// A spare chase camera a scene may place (nothing in the game points it at a car): led by the
// car's velocity, its field of view widens and it comes closer with speed, and it is pulled in
// front of anything between it and the point it looks at.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class Rigidbody;
}  // namespace engine

namespace driving {

class CarCamera : public engine::Component {
  ENGINE_COMPONENT(CarCamera)
 public:
  engine::Ref<engine::Rigidbody> target;
  engine::Vec3 smoothedVelocity{0};  ///< m/s, level
  static constexpr float kTopSpeed = 70;  ///< m/s at which the view is widest

  void awake() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  engine::Ref<engine::Camera> camera_;
};

}  // namespace driving
