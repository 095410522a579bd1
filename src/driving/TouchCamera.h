#pragma once
// The town map's camera (orthographic, looking down): pans under one finger and zooms under two
// about the fingers' midpoint, only while the map is shown and only with fingers inside the middle
// of the screen (15 % to 85 % of its width and height). After the frame's updates its x stays in
// 0..6520 and its z in 0..4918 (the town's extent).
#include <array>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

namespace driving {

class TouchCamera : public engine::Component {
  ENGINE_COMPONENT(TouchCamera)
 public:
  engine::Ref<engine::Camera> mapCamera;
  std::array<std::optional<engine::Vec2>, 2> oldTouchPositions;  ///< pixels, as last seen
  engine::Vec2 oldTouchVector{0, 0};
  float oldTouchDistance = 0;

  static constexpr float kMinSize = 350, kMaxSize = 3600;  ///< orthographic half heights (m)
  static constexpr float kMaxX = 6520, kMaxZ = 4918;       ///< m

  void awake() override;
  void update() override;
  void lateUpdate() override;
};

}  // namespace driving
