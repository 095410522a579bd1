/*
 * Passes the account driver's calls on to the scene's Purchaser, which is looked up afresh on each
 * call, so this object holds nothing but the device. With no Purchaser in the scene the questions
 * answer false and the requests do nothing, except a waiting receipt, which is logged.
 */
#include "shop/ShopAccountLink.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "shop/PopUpBuy.h"
#include "shop/Purchaser.h"

namespace shop {

void ShopAccountLink::initPurchaser() {
  if (Purchaser* p = Purchaser::instance(device_)) p->initPurchaser();
}

bool ShopAccountLink::validatingReceipt() const {
  const Purchaser* p = Purchaser::instance(device_);
  return p && p->validatingReceipt;
}

void ShopAccountLink::validateReceipt(const std::string& receipt, bool atLogin) {
  if (Purchaser* p = Purchaser::instance(device_)) p->validateReceipt(receipt, atLogin);
  else device_.log().warn("A stored receipt waits, but this scene has no ruby store to validate it");
}

void ShopAccountLink::exitGetMoreDiamondsGUIEvent() {
  if (Purchaser* p = Purchaser::instance(device_)) p->exitGetMoreDiamondsGUIEvent();
}

bool ShopAccountLink::getMoreDiamondsCanvasTakesInput() const {
  const Purchaser* p = Purchaser::instance(device_);
  return p && p->getMoreDiamondsCanvasTakesInput();
}

bool ShopAccountLink::popUpBuyVisible() const {
  // Found by object name, so the pop-up must sit on an object called kSceneObjectName; without it
  // the answer is false.
  engine::GameObject* go = device_.world().find(PopUpBuy::kSceneObjectName);
  const PopUpBuy* popUp = go ? go->getComponent<PopUpBuy>() : nullptr;
  return popUp && popUp->popUpBuyVisible;
}

}  // namespace shop
