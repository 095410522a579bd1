/*
 * Handles one press from top to bottom: publishing and spawning go through the room manager first,
 * and the showroom's screen state is switched back afterwards.
 */
#include "shop/carShopExit.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/ClickSound.h"
#include "shop/ShopMusic.h"
#include "shop/TarvexProductsManager.h"

namespace shop {

void carShopExit::carShopExitGuiEvent() {
  screens::ClickSound::play(device());
  rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device());
  // Checked before any state changes, so without a manager the press only clicks and logs, and the
  // showroom stays open.
  if (!manager) {
    log().error("Car showroom: no room manager to go back to");
    return;
  }
  manager->setPlayerProp();
  const engine::Vec3 car = manager->testNewPoint(0, 0, kStartX, kStartZ, kLimitX, kLimitZ);
  // The avatar shares the car's y and z: a car placed at x 3140 puts it at x 3141.37.
  manager->spwanPlayer(car, car + engine::Vec3{kAvatarOffsetX, 0, 0},
                       engine::angleAxis(kFacingDegrees, engine::axis::up));
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
  if (engine::Camera* camera = manager->mainCamera.get()) camera->setEnabled(true);
  if (engine::GameObject* store = manager->carStoreGameObject.get()) store->setActive(false);
  if (TarvexProductsManager* shop = TarvexProductsManager::instance(device())) shop->closeShop();
  fadeShopMusic(device(), false);
  log().info("Car showroom: left with {}", manager->equippedCar ? manager->equippedCar->productID : std::string("no car"));
}

}  // namespace shop
