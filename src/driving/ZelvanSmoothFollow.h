#pragma once
// Spare follow cameras that a scene may place; nothing in the game points them at a target.
//   ZelvanSmoothFollow  always follows the target's yaw and height, damped, from `distance` behind
//                       and `height` above it (no dead zone, no wall avoidance); setTarget(car).
//   CarCamera           a chase camera led by the car's velocity: its field of view widens and it
//                       comes closer with speed, and it is pulled in front of anything between it
//                       and the point it looks at.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
class GameObject;
class Rigidbody;
}  // namespace engine

namespace driving {

class ZelvanSmoothFollow : public engine::Component {
  ENGINE_COMPONENT(ZelvanSmoothFollow)
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 10;        ///< m
  float height = 5;           ///< m
  float heightDamping = 4;    ///< 1/s
  float rotationDamping = 1.4f;  ///< 1/s

  void setTarget(engine::GameObject* car) { target = car; }
  void lateUpdate() override;
};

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
