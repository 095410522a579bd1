/*
 * Turns and scales a name label once per frame from its distance to the main camera. start() looks
 * up the avatar's riding state, and lateUpdate() feeds it with the distance to nextScale().
 * Without a main camera the label keeps its last pose.
 */
#include "screens/TarvexBillboard.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"

namespace screens {

// Moves a fraction of the way to distance / 10 per call: from scale 1 at 30 m the next is 1.8 on
// foot and 1.2 riding. At 50 m the target reaches 5, which matches the far scale.
float TarvexBillboard::nextScale(float scale, float distance, bool riding) {
  if (distance >= kGrowWithin) return kFarScale;
  const float factor = riding ? kRidingSmoothing : kOnFootSmoothing;
  return scale + (distance / 10 - scale) * factor;
}

void TarvexBillboard::start() {
  usernameTextmesh = getComponent<engine::TextMesh>();
  CharacterControllerReferenceInEveryPlayer = gameObject().getComponentInParent<AvatarRiding>();
}

void TarvexBillboard::lateUpdate() {
  const engine::Camera* cam = engine::Camera::main(world());
  if (!cam) return;
  engine::Transform& label = transform();
  const engine::Vec3 fromCamera = label.position() - cam->transform().position();
  distanceBetweenCamAndPlayerUsername = glm::length(fromCamera);
  const float d = distanceBetweenCamAndPlayerUsername;
  // The lower bound keeps the division away from a zero length.
  if (d < kTurnWithin && d > 1e-4f) label.setRotation(engine::lookRotation(fromCamera / d));
  if (d >= kGrowWithin && scaleValue == kFarScale) return;  // set once, then kept
  const bool riding = CharacterControllerReferenceInEveryPlayer && CharacterControllerReferenceInEveryPlayer->drivingOrPassenger();
  scaleValue = nextScale(scaleValue, d, riding);
  TextScaleVector3 = {scaleValue, scaleValue, TextScaleVector3.z};
  label.setLocalScale(TextScaleVector3);
}

}  // namespace screens
