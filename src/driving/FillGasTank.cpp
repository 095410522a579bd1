#include "driving/FillGasTank.h"

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "shop/PopUpBuy.h"

namespace driving {

namespace {
struct GasStationFlag {
  bool inside = false;
};
}  // namespace

bool& FillGasTank::isInsideGasStation(engine::Device& device) { return device.global<GasStationFlag>().inside; }

void FillGasTank::start() {
  if (engine::GameObject* go = world().find(shop::PopUpBuy::kSceneObjectName))
    popUpBuyComponent = engine::Ref<shop::PopUpBuy>(go->getComponent<shop::PopUpBuy>());
}

void FillGasTank::onTriggerEnter(engine::Collider& other) {
  if (other.compareTag("playercar")) isInsideGasStation(device()) = true;
}

void FillGasTank::onTriggerExit(engine::Collider& other) {
  if (!other.compareTag("playercar")) return;
  if (shop::PopUpBuy* popUp = popUpBuyComponent.get()) popUp->hideBuyPopUp();
  isInsideGasStation(device()) = false;
}

}  // namespace driving
