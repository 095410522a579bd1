/*
 * Moves the main camera after the target in two stages. fixedUpdate probes for solid colliders
 * around the camera and leaves the answer in colliding; lateUpdate then glides the distances,
 * shortens or regrows collisionDistance by that answer, and places the camera in third or first
 * person. followCar and followAvatar only choose the target and the goals of the glide. First
 * person switches the probe off, and third person switches it on again.
 */
#include "driving/SmoothFollowCSharp.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "driving/CampFirstPersonAreaTrigger.h"
#include "driving/Car_Move.h"
#include "driving/LocalAvatar.h"
#include "driving/TarvexCameraLookAround.h"
#include "driving/TownWindows.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "catalog/TarvexProductClasses.h"

namespace driving {

namespace {

using engine::Vec3;

// A number is taken as the finished mask; a list is combined layer by layer, so an empty list
// gives 0.
uint32_t layerMaskOf(const nlohmann::json& v) {
  if (v.is_number()) return v.get<uint32_t>();
  uint32_t mask = 0;
  for (const auto& layer : v) mask |= engine::layerBit(layer.get<int>());
  return mask;
}

float yawOf(const engine::GameObject& g) { return g.transform().eulerAngles().y; }

}  // namespace

engine::Vec3 followPoint(const engine::Vec3& target, float yawDegrees, float distance, float height) {
  // The target's own height drops out, since y is overwritten. Taking forward as +z, a target at
  // (10, 2, 20) with yaw 0, distance 4 and height 3.6 gives (10, 3.6, 16).
  engine::Vec3 p = target - engine::angleAxis(yawDegrees, engine::axis::up) * engine::axis::forward * distance;
  p.y = height;
  return p;
}

SmoothFollowCSharp* SmoothFollowCSharp::instance(engine::Device& device) {
  return engine::Instance<SmoothFollowCSharp>::get(device);
}

void SmoothFollowCSharp::configure(const nlohmann::json& s) {
  if (s.contains("fpsCameraLayerMask")) fpsCameraLayerMask = layerMaskOf(s.at("fpsCameraLayerMask"));
  if (s.contains("thirdPersonCameraLayerMask")) thirdPersonCameraLayerMask = layerMaskOf(s.at("thirdPersonCameraLayerMask"));
  collisionRadius = s.value("collisionRadius", collisionRadius);
}

void SmoothFollowCSharp::awake() {
  if (!engine::Instance<SmoothFollowCSharp>::claim(this)) return;
  mainCamera = getComponent<engine::Camera>();
}

void SmoothFollowCSharp::onEnable() { targetCar = false; }

void SmoothFollowCSharp::lerpCamToPosition(float d, float cd, float h) {
  // Only the goals change here; a call during a glide redirects it from the values reached so far.
  targetDistance = d;
  targetCollisionDistance = cd;
  targetHeight = h;
  lerpCam = true;
}

void SmoothFollowCSharp::followCar(Car_Move& car) {
  target = &car.gameObject();
  targetCar = true;
  // A car without a product keeps the goals set before.
  if (const auto& product = car.equippedCar)
    lerpCamToPosition(product->cameraDistance, product->cameraCollisionDistance, product->cameraHeight);
}

void SmoothFollowCSharp::followAvatar(engine::GameObject& avatar) {
  target = avatar.child(2) ? avatar.child(2) : &avatar;
  targetCar = false;
  lerpCamToPosition(kOnFootDistance, kOnFootCollisionDistance, kOnFootHeight);
}

engine::GameObject* SmoothFollowCSharp::followed() const {
  engine::GameObject* t = target.get();
  if (!t || targetCar) return t;
  // On foot the target is normally a child of the avatar, so its parent stands for the whole body.
  // Without this step the avatar's other parts would count as walls.
  return t->parent() ? t->parent() : t;
}

void SmoothFollowCSharp::fixedUpdate() {
  engine::GameObject* t = target.get();
  if (!cameraCollider || !t) {
    colliding = false;
    return;
  }
  // The camera's collider: anything solid within its sphere except what it follows (and the local
  // avatar, who may sit in that car).
  engine::QueryFilter filter;
  filter.triggers = engine::QueryTriggers::Ignore;
  const engine::GameObject* own = followed();
  const engine::GameObject* avatarObject = localAvatarObject(device());
  // A null object matches nothing, so a missing avatar excludes no collider.
  auto part = [](const engine::GameObject& g, const engine::GameObject* of) { return of && (&g == of || g.isChildOf(of)); };
  bool touching = false;
  for (engine::Collider* c : engine::Physics::of(device()).overlapSphere(transform().position(), collisionRadius, filter)) {
    if (part(c->gameObject(), own) || part(c->gameObject(), avatarObject)) continue;
    touching = true;
    break;
  }
  colliding = touching;
}

void SmoothFollowCSharp::glide() {
  if (!lerpCam) return;
  const float step = lerpSpeed * device().time().deltaTime();
  auto towards = [&](float& value, float goal) {
    if (value == goal) return;
    if (value < goal) {
      // At 0.5 m/s and a frame of 0.02 s a step is 0.01 m. The remainder is signed, so a step past
      // the goal also counts as below kSnap and lands on it instead of swinging back and forth.
      value += step;
      if (goal - value < kSnap) value = goal;
    } else {
      value -= step;
      if (value - goal < kSnap) value = goal;
    }
  };
  towards(distance, targetDistance);
  if (collisionDistance == targetCollisionDistance) lerpCam = false;
  else towards(collisionDistance, targetCollisionDistance);
  towards(height, targetHeight);
}

void SmoothFollowCSharp::avoidWalls() {
  engine::GameObject* t = target.get();
  if (!t) return;
  const Vec3 position = t->transform().position();
  if (colliding) {
    // These amounts are per frame, not per second: from 4.2 m down to 1 m takes 64 colliding
    // frames. Regrowth waits until the target moves, so a camera that has just come clear of a
    // wall does not creep back into it while the player stands still.
    if (collisionDistance > kShortest) collisionDistance = std::max(kShortest, collisionDistance - kShrinkPerFrame);
  } else if (position != tempPos && collisionDistance < distance) {
    collisionDistance = std::min(distance, collisionDistance + kGrowPerFrame);
  }
  tempPos = position;
}

void SmoothFollowCSharp::lateUpdate() {
  glide();
  avoidWalls();
  const bool inTent = CampFirstPersonAreaTrigger::playerInsideCampTent(device());
  // In the tent without both first-person references neither view runs, and the camera stays where
  // it is.
  if (inTent && fpsCameraTargetCharacter && fpsCameraTargetCharacterSpine) firstPerson();
  else if (!inTent && target) thirdPerson();
}

void SmoothFollowCSharp::thirdPerson() {
  engine::Device& d = device();
  const engine::GameObject& t = *target;
  const float dt = d.time().deltaTime();
  cameraCollider = true;
  if (engine::Camera* camera = mainCamera.get()) camera->cullingMask = thirdPersonCameraLayerMask;

  // Half deflection of the look strip adds 82.5 degrees to the target's yaw.
  wantedRotationAngle = yawOf(t) + TarvexCameraLookAround::swing(d) * kLookSwing;
  wantedHeight = t.transform().position().y + height;
  // Yaw and height are read back from the transform, so the damping starts from wherever the
  // camera really is, such as the pose first person left.
  currentRotationAngle = transform().eulerAngles().y;
  currentHeight = transform().position().y;

  if (!colliding) {
    // On foot small turns of the avatar do not swing the camera, and in the clothes shop it never
    // swings after the avatar by itself.
    const bool swing = targetCar || (!TownWindows::inClothesShop(d) &&
                                     std::abs(engine::deltaAngle(currentRotationAngle, wantedRotationAngle)) > detlaRotaion);
    // While colliding the yaw is held. Otherwise, with rotationDamping 1 and a frame of 0.02 s, 2
    // % of the remaining angle is closed.
    if (swing) currentRotationAngle = engine::lerpAngle(currentRotationAngle, wantedRotationAngle, rotationDamping * dt);
  }
  currentHeight = engine::lerp(currentHeight, wantedHeight, heightDamping * dt);

  currentRotation = engine::angleAxis(currentRotationAngle, engine::axis::up);
  transformPositionVector = followPoint(t.transform().position(), currentRotationAngle, collisionDistance, currentHeight);
  transform().setPosition(transformPositionVector);
  // The aim depends on the position, so it has to follow setPosition.
  transform().lookAt(t.transform().position());

  // Now and then the collider starts afresh, as if it had just been made.
  timer -= dt;
  // With the default the first reset comes after 60 s of third person, later ones every 5 s. The
  // next fixedUpdate sets colliding again if something still touches.
  if (timer <= 0) {
    timer = 5;
    colliding = false;
  }
}

void SmoothFollowCSharp::firstPerson() {
  engine::Device& d = device();
  const float dt = d.time().deltaTime();
  const engine::GameObject& avatar = *fpsCameraTargetCharacter;
  cameraCollider = false;
  colliding = false;
  if (engine::Camera* camera = mainCamera.get()) camera->cullingMask = fpsCameraLayerMask;

  const LocalAvatar* local = LocalAvatar::of(d);
  const bool relaxing = local && local->avatarState() == LocalAvatar::Relaxing;
  fpsWantedRotation = yawOf(avatar);
  // The look strip turns the view only while resting; otherwise the camera keeps to the avatar's
  // facing.
  if (relaxing) fpsWantedRotation += TarvexCameraLookAround::swing(d) * static_cast<float>(fpsRotationMultiplier);
  fpsCurrentcurrentRotationAngle =
      engine::lerpAngle(transform().eulerAngles().y, fpsWantedRotation, fpsRotationDamping * dt);
  fpsCurrentcurrentRotation = engine::angleAxis(fpsCurrentcurrentRotationAngle, engine::axis::up);
  transform().setRotation(fpsCurrentcurrentRotation);

  if (relaxing) {
    // Resting: the eye height of the pose (world heights), by the animator's current tag.
    const engine::Animator* animator = avatar.getComponent<engine::Animator>();
    const int32_t tag = animator ? animator->getCurrentAnimatorStateInfo(0).tagHash : 0;
    // With the defaults the eyes go to 1.7, 1.4 or 1.8 m. Under another tag, as during a
    // transition, the last wanted height stays in force.
    if (tag == LocalAvatar::kSittingIdleOneTag) fpsWantedCameraHeight = fpsCameraHeight + settingOneCamPostion;
    else if (tag == LocalAvatar::kSittingIdleTwoTag) fpsWantedCameraHeight = fpsCameraHeight + settingTwoCamPostion;
    else if (tag == LocalAvatar::kMaleSittingPoseTag) fpsWantedCameraHeight = fpsCameraHeight + settingThreeCamPostion;
  } else {
    fpsWantedCameraHeight = fpsCameraTargetCharacterSpine->transform().position().y + fpsCameraHeight;
  }
  fpsCurrentCameraHeight = engine::lerp(transform().position().y, fpsWantedCameraHeight, fpsCameraHeightDamping * dt);
  const Vec3 at = avatar.transform().position();
  // Only the height is damped; x and z stick to the avatar, so the view cannot trail behind its
  // body.
  transform().setPosition({at.x, fpsCurrentCameraHeight, at.z});
}

}  // namespace driving
