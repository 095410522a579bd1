/*
 * Drives two loading indicators, a small one that follows the town's state and a full-screen one
 * raised on request. The request is a flag shared per device, so it can be set and read without a
 * manager. fixedUpdate reads the flag and the town's state on each step, and spins or fades the
 * indicators to match. Showing takes effect at once, while hiding fades over time.
 */
#include "screens/LoadingUIManager.h"

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "screens/CanvasFade.h"
#include "screens/CrossRoadsSceneHolder.h"
#include "screens/LandingSceneHolder.h"
#include "screens/TownState.h"
#include "strings/zelvan_strings.h"

namespace screens {

void LoadingUIManager::awake() { engine::Instance<LoadingUIManager>::claim(this); }

void LoadingUIManager::start() {
  if (engine::Text* t = pleaseWaitText.get()) t->text = strings::zelvan_strings::of(device()).pleaseWaitString;
}

LoadingUIManager* LoadingUIManager::instance(engine::Device& device) {
  return engine::Instance<LoadingUIManager>::get(device);
}

bool LoadingUIManager::isShowIAPLoadingScreen(engine::Device& device) {
  return device.global<Shared>().isShowIAPLoadingScreen;
}

// Shows the canvas directly, since fixedUpdate only spins it; the flag set here is what stops
// fixedUpdate from fading it out again.
void LoadingUIManager::showIAPLoadingScreen() {
  device().global<Shared>().isShowIAPLoadingScreen = true;
  if (engine::CanvasGroup* g = LoadingFullScreenCanvas.get()) {
    g->gameObject().setActive(true);
    CanvasFade::showNow(*g);
  }
}

// Only lowers the flag; the canvas fades in the following fixed steps.
void LoadingUIManager::hideIAPLoadingScreen() { device().global<Shared>().isShowIAPLoadingScreen = false; }

// With no manager the request is still recorded, and isShowIAPLoadingScreen answers true.
void LoadingUIManager::showIAPLoadingScreen(engine::Device& device) {
  if (auto* m = instance(device)) m->showIAPLoadingScreen();
  else device.global<Shared>().isShowIAPLoadingScreen = true;
}

void LoadingUIManager::hideIAPLoadingScreen(engine::Device& device) {
  if (auto* m = instance(device)) m->hideIAPLoadingScreen();
  else device.global<Shared>().isShowIAPLoadingScreen = false;
}

void LoadingUIManager::tarvexSetActive(bool active, engine::CanvasGroup& g) {
  // Each group has its own pending flag, told apart by address; a group other than the full-screen
  // one uses the small one's.
  bool& inputNextStep = &g == LoadingFullScreenCanvas.get() ? fullScreenInputNextStep_ : smallInputNextStep_;
  if (active) {
    // Looks at the opacity left by the previous step, so it must come before alpha is set to 1.
    // From hidden, the first step makes the group opaque and notes that input is due, and the
    // second step lets it take input.
    if (inputNextStep || g.alpha >= 1) CanvasFade::takeInput(g, true);
    inputNextStep = !CanvasFade::takesInput(g);
    g.alpha = 1;
    return;
  }
  inputNextStep = false;
  CanvasFade::fadeOut(g, device().time().deltaTime(), kHidePerSecond);
}

bool LoadingUIManager::smallIndicatorWanted() const {
  // The town waits for the room service, for a room, or for the player's car and avatar.
  const TownState* town = TownState::of(device());
  const bool window = town && town->iSThereAWindowOnAfullScreenMode();
  const bool spawned = town && town->playerSpwaned();
  const bool inRoom = town && town->inRoom();
  const int32_t mode = town ? town->gameMode() : 2;
  // With no TownState this test is already true, so the indicator shows. An open full-screen
  // window rules out all three cases.
  if (!(town && town->roomServiceConnectedAndReady()) && !window) return true;
  // Mode 2 waits while there is neither a room nor a spawned player; mode 1 waits only inside a
  // room, until the player has spawned.
  if (mode == 2 && !inRoom && !window && !spawned) return true;
  if (mode == 1 && inRoom && !spawned && !window) return true;
  return false;
}

// Scales the turn by the step length, so the speed does not depend on the step rate.
void LoadingUIManager::spin(engine::Image* spinner, float seconds) {
  if (!spinner) return;
  // About the axis out of the screen towards the viewer's back (0, 0, -1): clockwise on screen.
  spinner->transform().rotate({0, 0, -kSpinnerDegreesPerSecond * seconds});
}

void LoadingUIManager::fixedUpdate() {
  const float step = device().time().fixedDeltaTime();
  if (engine::CanvasGroup* small = loadingSmallDashboard.get()) {
    // The menu is asked first, so the small indicator fades there even if the town is active too.
    // With neither active it is left as it is.
    if (LandingSceneHolder::active(device())) {
      tarvexSetActive(false, *small);
    } else if (CrossRoadsSceneHolder::active(device())) {
      if (smallIndicatorWanted()) {
        tarvexSetActive(true, *small);
        spin(loadingSmallDashboardImage.get(), step);
      } else {
        tarvexSetActive(false, *small);
      }
    }
  }
  if (engine::CanvasGroup* full = LoadingFullScreenCanvas.get()) {
    if (device().global<Shared>().isShowIAPLoadingScreen) spin(loadingFullScreenImage.get(), step);
    else tarvexSetActive(false, *full);
  }
}

}  // namespace screens
