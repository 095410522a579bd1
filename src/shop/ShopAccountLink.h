#pragma once
// The shop's side of the account driver (account::ShopLink): whether the shop, the buy pop-up,
// the ruby exchange or the coin packs hold the in-play sync back. The ruby store's side of it
// (the receipt check at login, its window) is not in this build: a stored receipt is reported as
// not validated and the login waits for it, as without a shop.
#include "account/ShopLink.h"

namespace engine {
class Device;
}

namespace shop {

class ShopAccountLink : public account::ShopLink {
 public:
  explicit ShopAccountLink(engine::Device& device) : device_(device) {}

  void initPurchaser() override {}
  bool validatingReceipt() const override { return false; }
  void validateReceipt(const std::string& receipt, bool atLogin) override;
  void exitGetMoreDiamondsGUIEvent() override {}
  bool getMoreDiamondsCanvasTakesInput() const override { return false; }

  bool isShopOpen() const override;
  bool popUpBuyVisible() const override;
  bool popUpDiamondExchangeVisible() const override;
  bool coinPackPanelTakesInput() const override;

 private:
  engine::Device& device_;
};

}  // namespace shop
