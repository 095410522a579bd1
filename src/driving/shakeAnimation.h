#pragma once
// Shakes the dashboard's drift score panel while the local driver drifts: every physics step the
// panel takes a small random step, held within 0.21 % of the screen's size around where it
// started.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace driving {

class shakeAnimation : public engine::Component {
  ENGINE_COMPONENT(shakeAnimation)
 public:
  engine::Vec2 startPosition{0, 0};  ///< screen pixels
  engine::Vec2 minimum{0, 0}, maximum{0, 0};
  float stepRange = 0;               ///< pixels per step, either way

  void start() override;
  void fixedUpdate() override;
};

}  // namespace driving
