#include "shop/ShopAccountLink.h"

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "shop/PopUpBuy.h"
#include "shop/TarvexProductsManager.h"
#include "shop/zelvanGetMoreCoins.h"

namespace shop {

void ShopAccountLink::validateReceipt(const std::string&, bool) {
  device_.log().warn(kNoReceiptValidation);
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
