/*
 * Splits the work in two: fixedUpdate switches the camera when the tent flag changes, and
 * lateUpdate eases its yaw and height toward the target. Both do nothing unless this object
 * belongs to the local avatar.
 */
#include "driving/FirstPersonCameraController.h"

#include <nlohmann/json.hpp>

#include "driving/CampFirstPersonAreaTrigger.h"
#include "driving/TownWindows.h"
#include "driving/SceneReferences.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/TarvexCameraLookAround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace driving {

void FirstPersonCameraController::configure(const nlohmann::json& s) {
  if (s.contains("target")) {
    targetPath_ = s.at("target").get<std::string>();
    targetSet_ = true;
  }
  rotationModifier = s.value("rotationModifier", rotationModifier);
}

void FirstPersonCameraController::awake() {
  fpsCamera = getComponent<engine::Camera>();
  if (engine::Camera* camera = fpsCamera.get()) camera->setEnabled(false);
  // A missing path and an empty one both end at the parent object.
  if (targetSet_ && !targetPath_.empty()) target = objectAt(*this, targetPath_, "target");
  else target = gameObject().parent();
}

bool FirstPersonCameraController::onLocalAvatar() const {
  const engine::GameObject* avatar = localAvatarObject(device());
  return avatar && (avatar == &gameObject() || gameObject().isChildOf(avatar));
}

void FirstPersonCameraController::fixedUpdate() {
  if (!onLocalAvatar()) return;
  const bool now = CampFirstPersonAreaTrigger::playerInsideCampTent(device());
  // Acting only on a change means the follow camera's distances are written once per switch and
  // can be altered freely in between.
  if (now == inTent) return;
  inTent = now;
  if (engine::Camera* camera = fpsCamera.get()) camera->setEnabled(now);
  if (SmoothFollowCSharp* follow = SmoothFollowCSharp::instance(device()))
    follow->collisionDistance = follow->distance = kSwitchDistance;
}

void FirstPersonCameraController::lateUpdate() {
  const engine::GameObject* t = target.get();
  if (!t || !onLocalAvatar()) return;
  const float dt = device().time().deltaTime();
  // With the default settings, a target yaw of 10 and a swing of 0.5 give 10 + 90 + 82.5 = 182.5
  // degrees.
  const float wantedYaw = t->transform().eulerAngles().y + rotationModifier +
                          TarvexCameraLookAround::swing(device()) * rotationMultiplier;
  // The factor grows with frame time: a 0.02 s frame closes 2% of the remaining angle.
  const float yaw = engine::lerpAngle(transform().eulerAngles().y, wantedYaw, rotationDamping * dt);
  const engine::Vec3 p = transform().position();
  const float y = engine::lerp(p.y, t->transform().position().y + height, heightDamping * dt);
  // The rotation is rebuilt from yaw alone, so pitch and roll are dropped every frame.
  transform().setRotation(engine::angleAxis(yaw, engine::axis::up));
  transform().setPosition({p.x, y, p.z});
}

}  // namespace driving
