#pragma once
// The shop's answers to the account driver (account::ShopLink): the ruby store's part comes from
// the Purchaser (the receipt check at login, closing the window, whether it holds the sync back);
// the shop's part from the shop manager, the buy pop-up (with the ruby exchange) and the coin
// packs: whether one of them holds the in-play sync back.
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

  bool isShopOpen() const override;
  bool popUpBuyVisible() const override;
  bool popUpDiamondExchangeVisible() const override;
  bool coinPackPanelTakesInput() const override;

 private:
  engine::Device& device_;
};

}  // namespace shop
