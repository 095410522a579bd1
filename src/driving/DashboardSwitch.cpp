/*
 * Resolves two configured lists of object paths into panels and switches both groups on every
 * update to match what the local player is doing. The order is configure(), which stores the
 * paths, then start(), which turns them into references, then update(), which works on those
 * references alone. The on-foot condition requires that the player is not driving, so at most one
 * group is wanted at a time.
 */
#include "driving/DashboardSwitch.h"

#include <nlohmann/json.hpp>

#include "driving/LocalAvatar.h"
#include "driving/TownFlags.h"
#include "driving/SceneReferences.h"
#include "driving/guiTouchesManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"

namespace driving {

namespace {
// References that resolve to null are skipped, and setActive() is called only where the state
// differs, so a steady state costs only a check per panel.
void show(const std::vector<engine::Ref<engine::GameObject>>& panels, bool visible) {
  for (const auto& p : panels)
    if (engine::GameObject* panel = p.get(); panel && panel->activeSelf() != visible) panel->setActive(visible);
}
}  // namespace

void DashboardSwitch::configure(const nlohmann::json& s) {
  if (s.contains("drivingPanels")) drivingPaths_ = s.at("drivingPanels").get<std::vector<std::string>>();
  if (s.contains("onFootPanels")) onFootPaths_ = s.at("onFootPanels").get<std::vector<std::string>>();
}

void DashboardSwitch::start() {
  // Found at start: the panels of other templates of the town are made by then.
  for (const auto& path : drivingPaths_) drivingPanels.emplace_back(objectAt(*this, path, "drivingPanels"));
  for (const auto& path : onFootPaths_) onFootPanels.emplace_back(objectAt(*this, path, "onFootPanels"));
}

void DashboardSwitch::update() {
  engine::Device& d = device();
  const bool playing = playerSpwaned(d) && !iSThereAWindowOnAfullScreenMode(d);
  const guiTouchesManager* controls = guiTouchesManager::instance(d);
  const bool driving = playing && controls && controls->drivingAttachedCar();
  const LocalAvatar* avatar = LocalAvatar::of(d);
  const bool onFoot = playing && !driving && avatar && avatar->avatarState() == LocalAvatar::OnFoot;
  show(drivingPanels, driving);
  show(onFootPanels, onFoot);
}

}  // namespace driving
