#pragma once
// Stand-ins for the interfaces through which a lower part reaches a later one, with answers a
// test sets, for the cases where the later part is not there or cannot be made to answer so.
//
//   auto town = std::make_shared<testsupport::TownStateStandIn>();
//   town->spawned = true;
//   screens::TownState::install(*device, town);
#include <cstdint>
#include <string>
#include <vector>

#include "account/ShopLink.h"
#include "screens/AccountActions.h"
#include "screens/StoreWindow.h"
#include "screens/TownState.h"

namespace testsupport {

struct TownStateStandIn : screens::TownState {
  bool ready = false, room = false, spawned = false, window = false;
  int32_t mode = 2;
  bool roomServiceConnectedAndReady() const override { return ready; }
  bool inRoom() const override { return room; }
  bool playerSpwaned() const override { return spawned; }
  bool iSThereAWindowOnAfullScreenMode() const override { return window; }
  int32_t gameMode() const override { return mode; }
};

struct StoreWindowStandIn : screens::StoreWindow {
  screens::PurchaserVisibality state = screens::PurchaserVisibality::NotVisibal;
  int opened = 0;
  screens::PurchaserVisibality currentPurchaserVisibalityState() const override { return state; }
  void showGetMoreDiamondsGUIEvent() override { ++opened; }
};

// Counts what the pop-ups' buttons ask of the account link.
struct AccountActionsStandIn : screens::AccountActions {
  int restarts = 0, signOuts = 0, staySignedOut = 0, keptLocalUsername = 0;
  void restartGameLifeCycle() override { ++restarts; }
  void signOutPlayer() override { ++signOuts; }
  void askedToStaySignedOut() override { ++staySignedOut; }
  void keepLocalUsername() override { ++keptLocalUsername; }
};

// A shop whose windows a test opens; it validates no receipt (the receipts it was asked to
// validate are kept).
struct ShopLinkStandIn : account::ShopLink {
  bool storeTakesInput = false, shopOpen = false, buyPopUp = false, diamondExchange = false, coinPack = false;
  std::vector<std::string> receiptsAsked;
  void initPurchaser() override {}
  bool validatingReceipt() const override { return false; }
  void validateReceipt(const std::string& receipt, bool) override { receiptsAsked.push_back(receipt); }
  void exitGetMoreDiamondsGUIEvent() override {}
  bool getMoreDiamondsCanvasTakesInput() const override { return storeTakesInput; }
  bool isShopOpen() const override { return shopOpen; }
  bool popUpBuyVisible() const override { return buyPopUp; }
  bool popUpDiamondExchangeVisible() const override { return diamondExchange; }
  bool coinPackPanelTakesInput() const override { return coinPack; }
};

}  // namespace testsupport
