#pragma once
// The gas station: a trigger zone in the town. The local driver's car (its collider tagged
// "playercar") entering it sets the device-wide isInsideGasStation; leaving it closes an open buy
// pop-up and clears the flag. Cars of others and cars without a local driver are tagged
// "iamacar" and change nothing.
#include "engine/core/Component.h"

namespace driving {

class FillGasTank : public engine::Component {
  ENGINE_COMPONENT(FillGasTank)
 public:
  engine::Ref<engine::Component> popUpBuyComponent;  ///< the scene's buy pop-up (a FuelPayment)

  // The local player's driven car is inside a gas station (one flag per device).
  static bool& isInsideGasStation(engine::Device& device);

  void start() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerExit(engine::Collider& other) override;
};

}  // namespace driving
