#pragma once
// What the account driver needs of the shop and the ruby store (the purchases): the check of a
// stored purchase receipt at login, and whether a window of theirs holds the in-play sync back.
// The shop installs it; with none installed nothing of the shop is open, and a stored receipt
// cannot be validated (the login then waits, and says so).
#include <string>

#include "engine/core/Link.h"

namespace account {

class ShopLink : public engine::Link<ShopLink> {
 public:
  // The ruby store.
  virtual void initPurchaser() = 0;
  virtual bool validatingReceipt() const = 0;  ///< a receipt validation is in flight
  // Validates a stored receipt; it ends in UserInformationManager::playerAutherized or in the
  // no-connectivity handling.
  virtual void validateReceipt(const std::string& receipt, bool atLogin) = 0;
  virtual void exitGetMoreDiamondsGUIEvent() = 0;            ///< closes the store window
  virtual bool getMoreDiamondsCanvasTakesInput() const = 0;  ///< the store window takes input

  // The shop and its pop-ups.
  virtual bool isShopOpen() const = 0;
  virtual bool popUpBuyVisible() const = 0;
  virtual bool popUpDiamondExchangeVisible() const = 0;
  virtual bool coinPackPanelTakesInput() const = 0;
};

}  // namespace account
