#pragma once
// A spare follow camera a scene may place (nothing in the game points it at a target): it always
// follows the target's yaw and height, damped, from `distance` behind and `height` above it (no
// dead zone, no wall avoidance); setTarget(car).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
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

}  // namespace driving
