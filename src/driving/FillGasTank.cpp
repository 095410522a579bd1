/*
 * Trigger callbacks keep one device-wide flag, which GasTank::fixedUpdate reads before it retags a
 * car. start() looks the buy pop-up up once, and leaving the zone closes it through that kept
 * reference.
 */
#include "driving/FillGasTank.h"

#include "driving/FuelPayment.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace driving {

namespace {
struct GasStationFlag {
  bool inside = false;
};
}  // namespace

bool& FillGasTank::isInsideGasStation(engine::Device& device) { return device.global<GasStationFlag>().inside; }

void FillGasTank::start() {
  // FuelPayment is not itself a Component, so the cast crosses over to the component behind it; an
  // object without a FuelPayment leaves the reference empty.
  if (engine::GameObject* go = world().find(FuelPayment::kSceneObjectName))
    popUpBuyComponent = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(go->getComponent<FuelPayment>()));
}

void FillGasTank::onTriggerEnter(engine::Collider& other) {
  if (other.compareTag("playercar")) isInsideGasStation(device()) = true;
}

void FillGasTank::onTriggerExit(engine::Collider& other) {
  if (!other.compareTag("playercar")) return;
  if (FuelPayment* popUp = FuelPayment::of(popUpBuyComponent)) popUp->hideBuyPopUp();
  isInsideGasStation(device()) = false;
}

}  // namespace driving
