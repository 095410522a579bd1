#pragma once
// What the parts of the game that come later (rooms, shop, buy pop-ups, ruby store, settings
// window, sounds) tell the account link and the screens. One per device:
//
//   auto& hooks = ui::GameHooks::of(device);
//   hooks.isShopOpen = [&device] { return TarvexProductsManager::isShopOpen(device); };
//
// Each reader defaults to "not there": a shop that does not exist is not open, a store window
// that does not exist is not visible. An action left empty is a part that is not built yet; its
// callers log that and never act as if it had run.
#include <functional>
#include <string>

namespace engine {
class Device;
}

namespace ui {

// The ruby store window's states (currentPurchaserVisibalityState).
enum class PurchaserVisibality { NotVisibal = 0, GoingToBeVisibal = 1, visibal = 2, GoingToBeNotVisible = 3 };

struct GameHooks {
  // Ruby store (purchases).
  std::function<PurchaserVisibality()> currentPurchaserVisibalityState;
  std::function<bool()> getMoreDiamondsCanvasTakesInput;  ///< the store window takes input
  std::function<void()> initPurchaser;
  std::function<bool()> validatingReceipt;                 ///< a receipt validation is in flight
  // Validates a stored receipt; it ends in UserInformationManager::playerAutherized or in the
  // no-connectivity handling.
  std::function<void(const std::string& receipt, bool atLogin)> validateReceipt;
  std::function<void()> showGetMoreDiamondsGUIEvent;  ///< opens the store window
  std::function<void()> exitGetMoreDiamondsGUIEvent;  ///< closes the store window

  // Shop and buy pop-ups.
  std::function<bool()> isShopOpen;
  std::function<bool()> popUpBuyVisible;
  std::function<bool()> popUpDiamondExchangeVisible;
  std::function<bool()> coinPackPanelTakesInput;

  // Settings window: leave the town for the menu (false: as a failure).
  std::function<void(bool goToMainSceneTriggeredByPlayer)> moveToLandingScene;

  // Rooms: the room browser's default room size, set from the version answer (half the largest
  // room a player may create), and what the town's small loading indicator follows.
  std::string defaultNumberOfPlayers;
  std::function<bool()> roomServiceConnectedAndReady;
  std::function<bool()> inRoom;
  std::function<bool()> playerSpwaned;
  std::function<bool()> iSThereAWindowOnAfullScreenMode;

  // Sounds: the click of a button.
  std::function<void()> playClickSound;

  static GameHooks& of(engine::Device& device);

  // Readers with their "not there" answers.
  PurchaserVisibality purchaserState() const {
    return currentPurchaserVisibalityState ? currentPurchaserVisibalityState() : PurchaserVisibality::NotVisibal;
  }
  bool rubyStoreVisibal() const { return purchaserState() == PurchaserVisibality::visibal; }
  static bool ask(const std::function<bool()>& reader) { return reader ? reader() : false; }
  void clickSound() const {
    if (playClickSound) playClickSound();
  }
};

}  // namespace ui
