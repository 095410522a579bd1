/*
 * Chooses between showing the splash and loading the main scene at once. The start either fills
 * the drawer beside it and leaves the loading to the per-frame update, or begins the load itself.
 * The load handle marks that loading has begun, so the update starts it once.
 */
#include "scenes/LoaderScene.h"

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/gui/Gui.h"
#include "scenes/SplashFrames.h"
#include "screens/AnimatedGifDrawer.h"
#include "screens/UiBuilder.h"
#include "strings/zelvan_strings.h"

namespace scenes {

void LoaderScene::configure(const nlohmann::json& s) {
  mainScene = s.value("mainScene", mainScene);
  splash = s.value("splash", splash);
}

bool LoaderScene::splashShowing() const {
  const auto* drawer = getComponent<screens::AnimatedGifDrawer>();
  return drawer && !drawer->gifFrames.empty();
}

void LoaderScene::start() {
  auto* drawer = getComponent<screens::AnimatedGifDrawer>();
  if (splash && drawer && !device().headless()) {
    if (drawer->gifFrames.empty()) drawer->gifFrames = SplashFrames::make();
    return;  // the main scene loads once the splash has played
  }
  // Without frames splashShowing() answers false, so the title is not drawn while the main scene
  // loads.
  if (drawer) drawer->gifFrames.clear();
  load = device().scenes().loadSceneAsync(mainScene);
}

void LoaderScene::update() {
  if (load) return;
  const auto* drawer = getComponent<screens::AnimatedGifDrawer>();
  // A missing drawer counts as a finished splash; otherwise the loader would wait for ever.
  if (!drawer || drawer->playedOnce()) load = device().scenes().loadSceneAsync(mainScene);
}

void LoaderScene::onGUI() {
  if (!splashShowing()) return;
  const auto& s = device().screen();
  const auto W = static_cast<float>(s.width), H = static_cast<float>(s.height);
  engine::GuiStyle title;
  title.fontSize = s.height / 9;
  title.bold = true;
  title.alignment = engine::TextAnchor::MiddleCenter;
  title.textColor = screens::UiBuilder::kCardEdge;
  engine::GUI::label({0, 0.18f * H, W, 0.2f * H}, strings::zelvan_strings::of(device()).gameName, &title);
}

}  // namespace scenes
