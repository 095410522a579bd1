#pragma once
// The name over a player's avatar, kept readable from wherever the main camera looks: within 150 m
// the text turns to face along the line from the camera to it; within 50 m it grows with the
// distance (toward a tenth of it, so that it keeps about the same size on the screen), slowly
// while its avatar rides in a car and quicker on foot; farther away it stays at 5.
//
// Whether the avatar rides comes from the avatar's network controller, which implements
// AvatarRiding (the local player's from its own state, the others' from what they send); an
// avatar without one is on foot.
//
// Content: {"type": "TarvexBillboard"} on the object of the name's TextMesh, below the avatar.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class TextMesh;
}

namespace screens {

class AvatarRiding {
 public:
  virtual ~AvatarRiding() = default;
  virtual bool drivingOrPassenger() const = 0;
};

class TarvexBillboard : public engine::Component {
  ENGINE_COMPONENT(TarvexBillboard)
 public:
  static constexpr float kTurnWithin = 150, kGrowWithin = 50;  ///< m from the camera
  static constexpr float kFarScale = 5;
  static constexpr float kRidingSmoothing = 0.1f, kOnFootSmoothing = 0.4f;  ///< of the way, per frame

  const AvatarRiding* CharacterControllerReferenceInEveryPlayer = nullptr;  ///< found above at start
  engine::Ref<engine::TextMesh> usernameTextmesh;                           ///< on this object
  float distanceBetweenCamAndPlayerUsername = 0;                            ///< m, this frame's
  engine::Vec3 TextScaleVector3{1, 1, 1};
  float scaleValue = 1;

  // The next scale of a label `distance` m from the camera that has `scale` now.
  static float nextScale(float scale, float distance, bool riding);

  void start() override;
  void lateUpdate() override;
};

}  // namespace screens
