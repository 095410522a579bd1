/*
 * Moves the local player from the town into the car showroom when the avatar's collider enters the
 * trigger. onTriggerEnter() sorts out who came in, and enterShowroom() swaps cameras and scenes,
 * removes the player's networked objects and opens the shop list. The shared playerSpwaned flag
 * ties the two together: entering clears it, and while it is clear further contacts are ignored.
 */
#include "shop/CarShopTrigger.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "driving/SceneReferences.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/ToastNotificationManager.h"
#include "shop/CarShowroomModels.h"
#include "shop/ShopCameras.h"
#include "shop/ShopMusic.h"
#include "shop/TarvexProductsManager.h"
#include "strings/zelvan_strings.h"

namespace shop {

void CarShopTrigger::configure(const nlohmann::json& s) {
  lookAtPath_ = s.value("lookAtTargetWhenTransitioning", lookAtPath_);
}

void CarShopTrigger::awake() {
  // With no path the reference stays unset, and enterShowroom() then leaves the camera's follow
  // target alone.
  if (!lookAtPath_.empty())
    lookAtTargetWhenTransitioning = driving::objectAt(*this, lookAtPath_, "lookAtTargetWhenTransitioning");
}

void CarShopTrigger::onTriggerEnter(engine::Collider& other) {
  if (other.compareTag("playercar")) {
    screens::ToastNotificationManager::showToastMassege(device(), strings::zelvan_strings::of(device()).youMustExitCarToEnterShop);
    return;
  }
  if (!other.compareTag("character")) return;
  if (!rooms::zelvanNetworkManager::shared(device()).playerSpwaned) return;  // already inside
  enterShowroom();
}

void CarShopTrigger::enterShowroom() {
  rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device());
  TarvexProductsManager* shop = TarvexProductsManager::instance(device());
  // Checked before anything is changed, so a scene lacking either manager leaves the player in the
  // town as before.
  if (!manager || !shop) {
    log().error("Car showroom: no room manager or shop manager in the scene");
    return;
  }
  screens::ToastNotificationManager::showToastMassege(device(), " ");
  if (engine::Camera* camera = manager->mainCamera.get()) camera->setEnabled(false);
  rooms::zelvanNetworkManager::shared(device()).playerSpwaned = false;
  if (engine::GameObject* store = manager->carStoreGameObject.get()) {
    // Built while the store is still inactive; build() does its work only on the first visit.
    if (auto* models = store->getComponent<CarShowroomModels>()) models->build();
    store->setActive(true);
  }
  // The player's car and avatar leave the room while the showroom is open.
  auto& client = realtime::RealtimeClient::of(device());
  if (client.inRoom()) client.destroyPlayerObjects(client.localPlayer());
  // Cleared once the objects are destroyed, so code that polls the manager, such as
  // ClothesEnterShopTrigger, finds no avatar.
  manager->player = nullptr;
  manager->playerCar = nullptr;
  if (engine::GameObject* focus = lookAtTargetWhenTransitioning.get()) ShopCameras::followTarget(device(), *focus);
  // Only the first equipped car is tried on. It joins tryOnList before openShop() is called, and
  // empty entries are skipped.
  for (const auto& p : shop->equipedProducts())
    if (p && account::UserInformation::isCar(*p)) {
      shop->tryOnList.push_back(p);
      TarvexProductsManager::activateAndChangeMaterial(*p);
      break;
    }
  shop->openShop(shop->makeNode("allCars_1"), shop->makeNode("allCars_1"));
  fadeShopMusic(device(), true);
  log().info("Car showroom: entered");
}

}  // namespace shop
