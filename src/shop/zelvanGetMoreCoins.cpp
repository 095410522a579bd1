/*
 * Runs the coin pack panel from opening to the end of an exchange's sync. Opening shows the panel,
 * sets the shared full-screen flag and turns the main camera off; closing reverses all three,
 * whether it comes from the button or the shared closeWindows event. A pack button passes its
 * coins and rubies to getMoreCoins, which changes the player record at once and raises a flag.
 * fixedUpdate polls that flag to take the loading screen down, and copies the record's totals into
 * the counters in use.
 */
#include "shop/zelvanGetMoreCoins.h"

#include <string>

#include <spdlog/spdlog.h>

#include "account/UserInformation.h"
#include "driving/PlayerAccount.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "rooms/PaidKick.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "screens/LoadingUIManager.h"
#include "shop/SyncWait.h"

namespace shop {

zelvanGetMoreCoins* zelvanGetMoreCoins::instance(engine::Device& device) {
  return engine::Instance<zelvanGetMoreCoins>::get(device);
}

void zelvanGetMoreCoins::awake() {
  // Only the instance that wins the claim registers a listener; onDestroy makes the matching check
  // before removing it.
  if (!engine::Instance<zelvanGetMoreCoins>::claim(this)) return;
  // The callback holds a Ref instead of this and does nothing once get() returns null.
  const engine::Ref<zelvanGetMoreCoins> self(this);
  closeListener_ = rooms::zelvanNetworkManager::shared(device()).closeWindows.addListener([self] {
    if (zelvanGetMoreCoins* panel = self.get()) panel->exitGetMoreCoin(true);
  });
}

void zelvanGetMoreCoins::onDestroy() {
  if (!engine::Instance<zelvanGetMoreCoins>::holds(device(), this)) return;
  rooms::zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_);
}

bool zelvanGetMoreCoins::takesInput() const {
  const engine::CanvasGroup* g = getMoreCoinsCanvasGroup.get();
  return g && screens::CanvasFade::takesInput(*g);
}

void zelvanGetMoreCoins::setMainCamera(bool enabled) {
  if (rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device()))
    if (engine::Camera* camera = manager->mainCamera.get()) camera->setEnabled(enabled);
}

void zelvanGetMoreCoins::getMoreCoinGuiEvent() {
  const rooms::KickTargets* playerList = rooms::KickTargets::find(world());
  // A visible player list wins: the press is dropped before the click sound and before any state
  // changes.
  if (playerList && playerList->isWindowVisible()) return;
  screens::ClickSound::play(device());
  if (engine::CanvasGroup* g = getMoreCoinsCanvasGroup.get()) screens::CanvasFade::showNow(*g);
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = true;
  setMainCamera(false);
}

void zelvanGetMoreCoins::exitGetMoreCoin(bool forcedExit) {
  if (!forcedExit) screens::ClickSound::play(device());
  setMainCamera(true);
  if (engine::CanvasGroup* g = getMoreCoinsCanvasGroup.get()) {
    g->alpha = 0;
    screens::CanvasFade::takeInput(*g, false);
  }
  rooms::zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
}

void zelvanGetMoreCoins::exchange100coinsGuiEventButton() {
  screens::ClickSound::play(device());
  getMoreCoins(kPacks[0].coins, kPacks[0].rubies);
}

void zelvanGetMoreCoins::exchange1000coinsGuiEventButton() {
  screens::ClickSound::play(device());
  getMoreCoins(kPacks[1].coins, kPacks[1].rubies);
}

void zelvanGetMoreCoins::exchange10000coinsGuiEventButton() {
  screens::ClickSound::play(device());
  getMoreCoins(kPacks[2].coins, kPacks[2].rubies);
}

void zelvanGetMoreCoins::getMoreCoins(int32_t coinNum, int32_t diamondNum) {
  account::UserInformation& record = driving::playerRecord(device());
  // Having exactly the price is enough: the 1000 coin pack with 10 rubies leaves 0, while with 9
  // it returns before the sound, the record or the sync is touched.
  if (record.ruby < diamondNum) return;
  if (engine::AudioSource* cash = cashingSound.get()) cash->play();
  record.addRuby(-diamondNum);
  record.addCoin(coinNum);
  if (engine::Text* t = coinsCount.get()) t->text = std::to_string(record.coin);
  if (engine::Text* t = RubyCount.get()) t->text = std::to_string(record.ruby);
  log().info("Coin packs: {} rubies exchanged for {} coins ({} coins, {} rubies now)", diamondNum, coinNum, record.coin,
             record.ruby);
  screens::LoadingUIManager::showIAPLoadingScreen(device());
  driving::syncWhileInGameplay(device(), true);
  // Arms the wait in fixedUpdate; an exchange made while another is pending restarts the timer at
  // 0.
  exchangingDiamondsToCoins = true;
  exchangingDiamondsToCoinsSyncTimer = 0;
}

void zelvanGetMoreCoins::fixedUpdate() {
  if (exchangingDiamondsToCoins &&
      SyncWait::over(device(), exchangingDiamondsToCoinsSyncTimer, device().time().deltaTime())) {
    screens::LoadingUIManager::hideIAPLoadingScreen(device());
    exchangingDiamondsToCoins = false;
    exchangingDiamondsToCoinsSyncTimer = 0;
  }
  const account::UserInformation& record = driving::playerRecord(device());
  const auto& town = rooms::zelvanNetworkManager::shared(device());
  const rooms::zelvanNetworkManager* manager = rooms::zelvanNetworkManager::instance(device());
  const engine::GameObject* store = manager ? manager->carStoreGameObject.get() : nullptr;
  const bool inShowroom = store && store->activeInHierarchy();
  // The game screen's counter is refreshed for a spawned player with no full-screen window, or for
  // an unspawned one while the store scene is active. This panel sets the window flag, so a
  // spawned player's counter waits until it closes.
  if ((town.playerSpwaned && !town.iSThereAWindowOnAfullScreenMode) || (!town.playerSpwaned && inShowroom))
    if (engine::Text* t = gameplayCoinTextBox.get()) t->text = std::to_string(record.coin);
  if (takesInput()) {
    if (engine::Text* t = coinsCount.get()) t->text = std::to_string(record.coin);
    if (engine::Text* t = RubyCount.get()) t->text = std::to_string(record.ruby);
  }
}

}  // namespace shop
