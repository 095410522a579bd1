#pragma once
// The car showroom's exit button: back into the town with the equipped car (bought or kept),
// published again with the player's properties, at a free spot of the showroom lot, the avatar
// beside it; the store scene goes off, the main camera on, and the shop closes.
#include "engine/core/Component.h"

namespace shop {

class carShopExit : public engine::Component {
  ENGINE_COMPONENT(carShopExit)
 public:
  // The spawn search over the showroom lot (x, z: start, then limits; m).
  static constexpr float kStartX = 3138, kStartZ = 1608, kLimitX = 3168, kLimitZ = 1592;
  static constexpr float kAvatarOffsetX = 1.37f;  ///< m beside the car
  static constexpr float kFacingDegrees = 180;    ///< about the vertical axis

  void carShopExitGuiEvent();
};

}  // namespace shop
