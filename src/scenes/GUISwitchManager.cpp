/*
 * Turns lists of object paths into fading dashboard panels and steers them from the town's state.
 * Configuring only stores the paths; start looks them up once and gives each found object a canvas
 * group. Each update then builds a fresh table of wanted panels and moves every panel one fade
 * step towards it. Fade progress lives in the canvas groups themselves, so a panel can change
 * direction midway.
 */
#include "scenes/GUISwitchManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/TarvexCharacter.h"
#include "driving/PlayerDriftManager.h"
#include "driving/Car_Move.h"
#include "driving/SceneReferences.h"
#include "driving/TownFlags.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/StoreWindow.h"
#include "screens/ToastNotificationManager.h"
#include "shop/ClothesEnterShopTrigger.h"

namespace scenes {

const char* GUISwitchManager::panelName(PanelId id) {
  // These names are also the settings keys, and their order must match PanelId, because the id is
  // the index here as well as in paths_ and panels.
  static constexpr const char* kNames[kPanelCount] = {
      "steeringArea", "carDashboardDriver", "carDashboardPassenger", "characterGetInsideTheCarButton",
      "carBrakeAndGasPadel", "generalGameplayDashbord", "chatWindow", "CoinsAndRubysDashboard", "joystickDashboard",
      "characterJumpDashboard", "driftdistanceDashboard", "sitButton", "standButton", "shuffleSitButton",
      "toastNotification", "motivationStartDriftCanvasGroup", "motivationGoodJobCanvasGroup"};
  return id < kPanelCount ? kNames[id] : "?";
}

void GUISwitchManager::configure(const nlohmann::json& s) {
  engine::Component::configure(s);
  // A key missing from the settings leaves its path list empty; that panel then has no objects and
  // switching it shows nothing.
  for (int i = 0; i < kPanelCount; ++i)
    if (const char* name = panelName(static_cast<PanelId>(i)); s.contains(name))
      paths_[i] = s.at(name).get<std::vector<std::string>>();
}

void GUISwitchManager::start() {
  // Found at start: the panels of the town's other templates are made by then.
  for (int i = 0; i < kPanelCount; ++i) {
    Panel& p = panels[i];
    for (const std::string& path : paths_[i]) {
      engine::GameObject* go = driving::objectAt(*this, path, panelName(static_cast<PanelId>(i)));
      if (!go) continue;
      engine::CanvasGroup* group = go->getComponent<engine::CanvasGroup>();
      // A panel made without a group fades from hidden.
      if (!group) {
        group = go->addComponent<engine::CanvasGroup>();
        // An object already active starts opaque, while an inactive one starts at 0 and so fades
        // in when first wanted.
        group->alpha = go->activeSelf() ? 1.0f : 0.0f;
      }
      // Both lists grow together, and only for objects that were found, so one index always names
      // an object and its own group.
      p.objects.emplace_back(go);
      p.groups.emplace_back(group);
    }
  }
}

void GUISwitchManager::tarvexSetActive(bool active, Panel& panel) {
  panel.wanted = active;
  const float dt = device().time().deltaTime();
  for (size_t i = 0; i < panel.objects.size(); ++i) {
    engine::GameObject* go = panel.objects[i].get();
    engine::CanvasGroup* g = panel.groups[i].get();
    if (!go || !g) continue;
    if (active) {
      if (!go->activeSelf()) go->setActive(true);
      // blocksRaycasts doubles as the mark of a finished fade-in. With 0.02 s frames opacity grows
      // by 0.13, reaches 1 on the eighth frame, and touches start on the ninth.
      if (g->blocksRaycasts) g->alpha = 1;
      else if (g->alpha < 1) g->alpha = std::min(1.0f, g->alpha + kFadeInPerSecond * dt);
      else g->interactable = g->blocksRaycasts = true;
    } else {
      // Clearing the mark first also lets a panel wanted again midway resume from its current
      // opacity instead of jumping to 1.
      g->interactable = g->blocksRaycasts = false;
      if (g->alpha > 0) g->alpha = std::max(0.0f, g->alpha - kFadeOutPerSecond * dt);
      else if (go->activeSelf()) go->setActive(false);
    }
  }
}

void GUISwitchManager::update() {
  engine::Device& d = device();
  // Everything starts as hidden, so the branches below name only what shows. A full-screen window
  // after the spawn enters no branch and hides all panels.
  std::array<bool, kPanelCount> on{};
  const bool spawned = driving::playerSpwaned(d);
  if (screens::StoreWindow::rubyStoreVisibal(d)) {
    // The ruby store covers everything, the coins too.
  } else if (spawned && !driving::iSThereAWindowOnAfullScreenMode(d)) {
    const characters::TarvexCharacter* avatar = characters::TarvexCharacter::forLocalPlayer(d);
    // -1 stands for no avatar. The on-foot branch uses the avatar unchecked, so no on-foot state
    // may have this value.
    const int state = avatar ? avatar->STATE : -1;
    on[carDashboardPassenger] = state == characters::TarvexCharacter::CHARACTER_PASSENGER_STATE;
    const driving::guiTouchesManager* controls = driving::guiTouchesManager::instance(d);
    // A scene without an avatar (a driving ground, a benchmark's town) drives with the controls alone.
    const bool atTheWheel = !avatar || state == characters::TarvexCharacter::CHARACTER_DRIVING_STATE;
    if (controls && controls->drivingAttachedCar() && atTheWheel) {
      on[steeringArea] = on[carDashboardDriver] = on[carBrakeAndGasPadel] = true;
      on[driftdistanceDashboard] = controls->carMove && controls->carMove->distanceDrifting;
      if (const driving::PlayerDriftManager* drift = driving::PlayerDriftManager::find(d)) {
        on[motivationStartDriftCanvasGroup] = drift->motivationStartDriftIsShowing;
        on[motivationGoodJobCanvasGroup] = drift->motivationGoodJobIsShowing;
      }
    }
    on[generalGameplayDashbord] = on[chatWindow] = on[CoinsAndRubysDashboard] = true;
    const shop::ClothesEnterShopTrigger* clothes = shop::ClothesEnterShopTrigger::instance(d);
    const bool inClothesShop = clothes && clothes->enteredClothesShop;
    if (state == characters::TarvexCharacter::CHARACTER_ON_FOOT_STATE) {
      on[joystickDashboard] = true;
      // In the clothes shop its list takes the bottom right, where the jump button stands.
      on[characterJumpDashboard] = !inClothesShop;
      // Needs both a current seat and its identifier.
      on[characterGetInsideTheCarButton] = avatar->currentSeatGameobject && avatar->carSeatIdentifierRef && !inClothesShop;
      on[sitButton] = !inClothesShop;
    }
    on[standButton] = on[shuffleSitButton] = state == characters::TarvexCharacter::CHARACTER_RELAXING_STATE;
    on[toastNotification] = screens::ToastNotificationManager::startToastFadeIn(d);
  } else if (!spawned) {
    // Without a manager or a store object the coins panel stays hidden; a store under an inactive
    // parent counts as closed.
    const auto* manager = rooms::zelvanNetworkManager::instance(d);
    const engine::GameObject* store = manager ? manager->carStoreGameObject.get() : nullptr;
    on[CoinsAndRubysDashboard] = store && store->activeInHierarchy();
  }
  // Runs for unchanged panels too, since each call advances the fade by only one frame.
  for (int i = 0; i < kPanelCount; ++i) tarvexSetActive(on[i], panels[i]);
}

}  // namespace scenes
