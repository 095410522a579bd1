#include "driving/ZelvanSmoothFollow.h"

#include "driving/SmoothFollowCSharp.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace driving {

void ZelvanSmoothFollow::lateUpdate() {
  const engine::GameObject* t = target.get();
  if (!t) return;
  const float dt = device().time().deltaTime();
  const engine::Vec3 at = t->transform().position();
  const float yaw = engine::lerpAngle(transform().eulerAngles().y, t->transform().eulerAngles().y, rotationDamping * dt);
  const float y = engine::lerp(transform().position().y, at.y + height, heightDamping * dt);
  transform().setPosition(followPoint(at, yaw, distance, y));
  transform().lookAt(at);
}

}  // namespace driving
