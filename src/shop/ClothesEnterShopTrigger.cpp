/*
 * Opens and closes the clothes shop as the local avatar crosses a box around this object. Each
 * fixed step fixedUpdate() tests the avatar's position, and compares the result with
 * enteredClothesShop, so enter() and leave() run only on a change. The two mirror each other:
 * music, shop list, camera and street labels are switched by one and put back by the other.
 */
#include "shop/ClothesEnterShopTrigger.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "driving/SmoothFollowCSharp.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/ShopCameras.h"
#include "shop/ShopMusic.h"
#include "shop/TarvexProductsManager.h"

namespace shop {

ClothesEnterShopTrigger* ClothesEnterShopTrigger::instance(engine::Device& device) {
  return engine::Instance<ClothesEnterShopTrigger>::get(device);
}

void ClothesEnterShopTrigger::awake() { engine::Instance<ClothesEnterShopTrigger>::claim(this); }

void ClothesEnterShopTrigger::start() {
  // The box is read once, so moving or scaling the object later has no effect on the test.
  clothesShopeAreaTestPosition = transform().position();
  clothesShopeAreaTestHalfExtent = transform().lossyScale() * 0.5f;
}

// The box is aligned to the world axes; the object's rotation plays no part. With a scale of 8
// along x the half extent is 4: an offset of 3.9 is inside, one of exactly 4 is outside.
bool ClothesEnterShopTrigger::contains(const engine::Vec3& p) const {
  const engine::Vec3 d = p - clothesShopeAreaTestPosition;
  const engine::Vec3& h = clothesShopeAreaTestHalfExtent;
  return std::abs(d.x) < h.x && std::abs(d.y) < h.y && std::abs(d.z) < h.z;
}

void ClothesEnterShopTrigger::fixedUpdate() {
  const rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device());
  const engine::GameObject* avatar = manager ? manager->player.get() : nullptr;
  // No manager or no avatar counts as outside, so losing the avatar while in the shop leads to
  // leave().
  playerIsInsideShop = avatar && contains(avatar->transform().position());
  if (playerIsInsideShop && !enteredClothesShop) enter();
  else if (!playerIsInsideShop && enteredClothesShop) leave();
}

void ClothesEnterShopTrigger::enter() {
  // Set before the manager check, so a missing shop manager is logged once per visit and not at
  // every step.
  enteredClothesShop = true;
  fadeShopMusic(device(), true);
  TarvexProductsManager* shop = TarvexProductsManager::instance(device());
  if (!shop) {
    log().error("Clothes shop: no shop manager in the scene");
    return;
  }
  // Every equipped character product is tried on, where the car showroom takes just one car.
  for (const auto& p : shop->equipedProducts())
    if (p && p->isCharacterProduct()) shop->tryOnList.push_back(p);
  shop->openShop(shop->makeNode("character_3"), shop->makeNode("character_3"));
  // Distance, collision distance and height, in the order leave() uses to restore the on-foot
  // values.
  ShopCameras::lerpCamToPosition(device(), 3, 3, 0.5f);
  ShopCameras::setClothesShopLookAround(device(), true);
  // The street's name plates are drawn over the world: inside, they would float over the shop's
  // walls and panel.
  if (!streetLabels) streetLabels = device().world().find("StreetLabels");
  if (engine::GameObject* labels = streetLabels.get()) labels->setActive(false);
  log().info("Clothes shop: entered");
}

void ClothesEnterShopTrigger::leave() {
  enteredClothesShop = false;
  fadeShopMusic(device(), false);
  if (TarvexProductsManager* shop = TarvexProductsManager::instance(device())) shop->closeShop();
  ShopCameras::resetLookAround(device());
  ShopCameras::lerpCamToPosition(device(), driving::SmoothFollowCSharp::kOnFootDistance,
                                 driving::SmoothFollowCSharp::kOnFootCollisionDistance,
                                 driving::SmoothFollowCSharp::kOnFootHeight);
  ShopCameras::setClothesShopLookAround(device(), false);
  if (engine::GameObject* labels = streetLabels.get()) labels->setActive(true);
  log().info("Clothes shop: left");
}

}  // namespace shop
