/*
 * Switches the view between the main camera and the map camera and keeps the overlay and the
 * shared flags in step with it. awake finds the cameras and controls and wires the buttons; start
 * fills in the texts. The map button leads to showMapGuiEvent, while the exit button, closeWindows
 * and onDisable lead to CloseMapGuiEvent. isMapOn tells whether the map is shown, and the room
 * manager's full-screen flag, set and cleared along with it, also decides whether the map button
 * is visible.
 */
#include "rooms/PlayerMapManager.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "driving/SceneReferences.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/CanvasFade.h"
#include "screens/ClickSound.h"
#include "strings/zelvan_strings.h"

namespace rooms {

namespace {

engine::Text* textAt(engine::GameObject* parent, const char* path) {
  engine::GameObject* go = parent ? parent->find(path) : nullptr;
  return go ? go->getComponent<engine::Text>() : nullptr;
}

}  // namespace

PlayerMapManager::Shared& PlayerMapManager::shared(engine::Device& device) { return device.global<Shared>(); }

// Goes through the room manager, because both components sit on the same object; without a manager
// there is no map either.
PlayerMapManager* PlayerMapManager::instance(engine::Device& device) {
  zelvanNetworkManager* manager = zelvanNetworkManager::instance(device);
  return manager ? manager->getComponent<PlayerMapManager>() : nullptr;
}

void PlayerMapManager::configure(const nlohmann::json& s) {
  mapCameraPath_ = s.value("mapCamera", mapCameraPath_);
  dashboardPath_ = s.value("dashboard", dashboardPath_);
}

void PlayerMapManager::awake() {
  networkManager = getComponent<zelvanNetworkManager>();
  mapCamera = driving::componentAt<engine::Camera>(*this, mapCameraPath_, "mapCamera");
  engine::Device* d = &device();
  // Added before the dashboard is looked up, so that closeWindows still reaches a map without an
  // overlay. The listener looks the map up anew at each call instead of holding this, and
  // onDestroy removes it by the stored id.
  closeListener_ = zelvanNetworkManager::shared(device()).closeWindows.addListener([d] {
    if (PlayerMapManager* map = instance(*d)) map->CloseMapGuiEvent(true);
  });
  engine::GameObject* dashboard = driving::objectAt(*this, dashboardPath_, "dashboard");
  if (!dashboard) return;
  mapDashboard = dashboard->getComponent<engine::CanvasGroup>();
  legend = textAt(dashboard, "LegendCard/Legend");
  carShop = textAt(dashboard, "LegendCard/CarShop");
  clothesShop = textAt(dashboard, "LegendCard/ClothesShop");
  gasStation = textAt(dashboard, "LegendCard/GasStation");
  // The handlers hold a Ref and check it at each click, so a button that outlives this component
  // does nothing.
  const engine::Ref<PlayerMapManager> self(this);
  auto bind = [&](engine::GameObject* go, auto handler) {
    if (auto* button = go ? go->getComponent<engine::Button>() : nullptr)
      button->onClick.addListener([self, handler] {
        if (PlayerMapManager* map = self.get()) handler(*map);
      });
  };
  bind(dashboard->find("Exit"), [](PlayerMapManager& m) { m.CloseMapGuiEvent(false); });
  // The map button is a sibling of the dashboard, so hiding the dashboard does not hide it.
  engine::GameObject* parent = dashboard->parent();
  if (engine::GameObject* button = parent ? parent->find("MapButton") : nullptr) {
    mapButtonGroup_ = button->getComponent<engine::CanvasGroup>();
    mapButtonLabel_ = textAt(button, "Label");
    bind(button, [](PlayerMapManager& m) { m.showMapGuiEvent(); });
  }
  showDashboard(false);
}

void PlayerMapManager::start() {
  const auto& strings = strings::zelvan_strings::of(device());
  if (engine::Text* t = legend.get()) t->text = strings.legend;
  if (engine::Text* t = carShop.get()) t->text = strings.buyCarsPopUpTitleString;
  if (engine::Text* t = clothesShop.get()) t->text = strings.buyCharClothesPopUpTitleString;
  if (engine::Text* t = gasStation.get()) t->text = strings.fillTankPopUpTitleString;
  if (engine::Text* t = mapButtonLabel_.get()) t->text = strings.legend;
}

void PlayerMapManager::update() {
  // The map's button is part of the play screen.
  if (engine::CanvasGroup* group = mapButtonGroup_.get()) {
    const auto& s = zelvanNetworkManager::shared(device());
    screens::CanvasFade::fade(*group, s.playerSpwaned && !s.iSThereAWindowOnAfullScreenMode, device().time().deltaTime());
  }
}

void PlayerMapManager::onDisable() {
  // Closing clears the full-screen flag and turns the main camera on, which must not happen here
  // while some other window owns that flag.
  if (shared(device()).isMapOn) CloseMapGuiEvent(true);
}

void PlayerMapManager::onDestroy() { zelvanNetworkManager::shared(device()).closeWindows.removeListener(closeListener_); }

void PlayerMapManager::showMapGuiEvent() {
  auto& town = zelvanNetworkManager::shared(device());
  const auto* client = realtime::RealtimeClient::find(device());
  // All conditions are checked before anything changes, so a refused opening leaves cameras and
  // flags as they were.
  if (!client || !client->inRoom() || !town.playerSpwaned) return;
  engine::Camera* camera = mapCamera.get();
  if (!camera) {
    log().warn("Map: the town has no map camera; the map stays closed");
    return;
  }
  screens::ClickSound::play(device());
  camera->setEnabled(true);
  if (networkManager)
    if (engine::Camera* main = networkManager->mainCamera.get()) main->setEnabled(false);
  shared(device()).isMapOn = true;
  town.iSThereAWindowOnAfullScreenMode = true;
  showDashboard(true);
  log().info("Map: opened");
}

void PlayerMapManager::CloseMapGuiEvent(bool forcedExit) {
  if (!forcedExit) screens::ClickSound::play(device());
  if (networkManager)
    if (engine::Camera* main = networkManager->mainCamera.get()) main->setEnabled(true);
  if (engine::Camera* camera = mapCamera.get()) camera->setEnabled(false);
  // closeWindows calls this with the map closed as well; the old value only keeps the log from
  // reporting a closing that did not happen.
  const bool wasOn = shared(device()).isMapOn;
  shared(device()).isMapOn = false;
  zelvanNetworkManager::shared(device()).iSThereAWindowOnAfullScreenMode = false;
  showDashboard(false);
  if (wasOn) log().info("Map: closed");
}

void PlayerMapManager::showDashboard(bool on) {
  if (engine::CanvasGroup* group = mapDashboard.get()) {
    group->alpha = on ? 1.f : 0.f;
    // Alpha alone would leave an invisible overlay that still catches touches meant for the play
    // screen.
    group->interactable = group->blocksRaycasts = on;
  }
}

}  // namespace rooms
