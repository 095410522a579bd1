#pragma once
// The shop's answers to the account driver (account::ShopLink): the ruby store's part comes from
// the Purchaser (the receipt check at login, closing the window, whether it holds the sync back);
// of the shop's windows only the buy pop-up exists so far, which the scene's PopUpBuy answers;
// the shop itself, the ruby exchange and the coin packs are not built and are not open.
#include "account/ShopLink.h"

namespace engine {
class Device;
}

namespace shop {

class ShopAccountLink : public account::ShopLink {
 public:
  explicit ShopAccountLink(engine::Device& device) : device_(device) {}

  void initPurchaser() override;
  bool validatingReceipt() const override;
  void validateReceipt(const std::string& receipt, bool atLogin) override;
  void exitGetMoreDiamondsGUIEvent() override;
  bool getMoreDiamondsCanvasTakesInput() const override;

  bool isShopOpen() const override { return false; }
  bool popUpBuyVisible() const override;
  bool popUpDiamondExchangeVisible() const override { return false; }
  bool coinPackPanelTakesInput() const override { return false; }

 private:
  engine::Device& device_;
};

}  // namespace shop
