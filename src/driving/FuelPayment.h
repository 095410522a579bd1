#pragma once
// What fuel needs of the shop: the buy pop-up that charges for filling a tank. The shop's buy
// pop-up (shop::PopUpBuy, on the scene object "Pop up maneger") implements it; a scene without
// one has no way to pay, and the tank logs that instead.
#include "engine/core/Object.h"

namespace engine {
class Component;
class World;
}  // namespace engine

namespace driving {

class GasTank;

class FuelPayment {
 public:
  static constexpr const char* kSceneObjectName = "Pop up maneger";

  virtual ~FuelPayment() = default;
  // Opens the buy pop-up for filling `tank` (express: the express fill at its own price).
  virtual void showFillTankPopUp(GasTank& tank, bool express) = 0;
  virtual void hideBuyPopUp() = 0;

  // The buy pop-up of the scene object "Pop up maneger", or null when there is none.
  static FuelPayment* find(engine::World& world);
  // The one behind a kept reference, or null once it is gone.
  static FuelPayment* of(const engine::Ref<engine::Component>& component);
};

}  // namespace driving
