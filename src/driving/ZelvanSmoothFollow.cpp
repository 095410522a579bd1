/*
 * Places two kinds of chase camera once the frame's updates are done. ZelvanSmoothFollow eases
 * from the camera's own present yaw and height, so its transform is the smoothing state. CarCamera
 * smooths the car's velocity in fixedUpdate() and takes its direction from that in lateUpdate().
 */
#include "driving/ZelvanSmoothFollow.h"

#include <algorithm>

#include "driving/SmoothFollowCSharp.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"

namespace driving {

void ZelvanSmoothFollow::lateUpdate() {
  const engine::GameObject* t = target.get();
  if (!t) return;
  const float dt = device().time().deltaTime();
  const engine::Vec3 at = t->transform().position();
  // The damping times dt is the share of the gap closed in a frame: a damping of 4 at 60 frames a
  // second closes about 7 %.
  const float yaw = engine::lerpAngle(transform().eulerAngles().y, t->transform().eulerAngles().y, rotationDamping * dt);
  const float y = engine::lerp(transform().position().y, at.y + height, heightDamping * dt);
  transform().setPosition(followPoint(at, yaw, distance, y));
  transform().lookAt(at);
}

void CarCamera::awake() { camera_ = getComponent<engine::Camera>(); }

void CarCamera::fixedUpdate() {
  const engine::Rigidbody* body = target.get();
  if (!body) return;
  smoothedVelocity = engine::lerp(smoothedVelocity, body->velocity(), 3 * device().time().deltaTime());
  smoothedVelocity.y = 0;
}

void CarCamera::lateUpdate() {
  const engine::Rigidbody* body = target.get();
  // A car at rest has no direction to normalize, so the camera stays where it last was.
  if (!body || glm::length(body->velocity()) <= 0.01f || glm::length(smoothedVelocity) < 1e-4f) return;
  // At 35 m/s s is 0.5, which gives a field of view of 63.5 degrees and a distance of 7.
  const float s = std::clamp(glm::length(body->velocity()) / kTopSpeed, 0.0f, 1.0f);
  if (engine::Camera* camera = camera_.get()) camera->fieldOfView = engine::lerp(55.0f, 72.0f, s);
  const float lookDistance = engine::lerp(7.5f, 6.5f, s);
  const engine::Vec3 lookPoint = body->transform().position() + engine::axis::up * 4.0f;
  const engine::Vec3 back = -glm::normalize(smoothedVelocity);
  engine::Vec3 position = lookPoint + back * lookDistance;
  engine::QueryFilter filter;
  filter.triggers = engine::QueryTriggers::Ignore;
  // The ray starts just above the car, whose own body must not count as an obstacle.
  filter.ignoreBody = body;
  if (auto hit = engine::Physics::of(device()).raycast(lookPoint, back, lookDistance, filter)) position = hit->point;
  transform().setPosition(position);
  transform().lookAt(lookPoint);
}

}  // namespace driving
