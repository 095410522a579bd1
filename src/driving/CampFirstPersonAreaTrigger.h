#pragma once
// A tent's first-person area: a box with the object's position as its centre and half its scale
// as its half-extents (taken at start). Every physics step, while there is a local avatar, it
// tells whether the avatar stands strictly inside the box on foot or resting (not in a car); the
// follow camera and the avatar's first-person camera switch to first person on it. With several
// tents the one that runs last in the step decides (playerInsideCampTent is shared).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace driving {

class CampFirstPersonAreaTrigger : public engine::Component {
  ENGINE_COMPONENT(CampFirstPersonAreaTrigger)
 public:
  engine::Vec3 tentAreaTestPosition{0};
  engine::Vec3 tentAreaTestHalfExtent{0};
  engine::Ref<engine::Component> colliderHit;  ///< not used
  bool playerInsideCampTentLocalCheck = false;

  struct Shared {
    bool playerInsideCampTent = false;  ///< the local avatar is in a tent
  };
  static bool& playerInsideCampTent(engine::Device& device);

  void start() override;
  void fixedUpdate() override;
};

}  // namespace driving
