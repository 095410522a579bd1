#include "shop/ShopAccountLink.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "shop/PopUpBuy.h"
#include "shop/Purchaser.h"
#include "shop/TarvexProductsManager.h"
#include "shop/zelvanGetMoreCoins.h"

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
  else device_.log().warn(kNoReceiptValidation);
}

void ShopAccountLink::exitGetMoreDiamondsGUIEvent() {
  if (Purchaser* p = Purchaser::instance(device_)) p->exitGetMoreDiamondsGUIEvent();
}

bool ShopAccountLink::getMoreDiamondsCanvasTakesInput() const {
  const Purchaser* p = Purchaser::instance(device_);
  return p && p->getMoreDiamondsCanvasTakesInput();
}

bool ShopAccountLink::isShopOpen() const { return TarvexProductsManager::shared(device_).isShopOpen; }

bool ShopAccountLink::popUpBuyVisible() const {
  const PopUpBuy* p = PopUpBuy::instance(device_);
  return p && p->popUpBuyVisible;
}

bool ShopAccountLink::popUpDiamondExchangeVisible() const {
  const PopUpBuy* p = PopUpBuy::instance(device_);
  return p && p->popUpDiamondExchangeVisible;
}

bool ShopAccountLink::coinPackPanelTakesInput() const {
  const zelvanGetMoreCoins* panel = zelvanGetMoreCoins::instance(device_);
  return panel && panel->takesInput();
}

}  // namespace shop
