/*
 * Shows a car's light state by enabling and disabling renderers. The paths that configure reads
 * become renderer references in awake, and start then darkens the eight lights and sets up a
 * repeating call. From there update copies the brake and reverse flags to their lights, while the
 * repeating call flips the flashers as long as startFlashing is set. Other code steers the lights
 * through the public flags alone.
 */
#include "driving/CarLightManager.h"

#include <nlohmann/json.hpp>

#include "driving/SceneReferences.h"
#include "engine/render/Renderer.h"

namespace driving {

namespace {
// Index i means the same light here, in paths_ and in the pointer array of awake, so the orders
// must change together; the reverse pair lists right before left.
constexpr const char* kLightKeys[8] = {"LFrontFlashLightComponent", "RFrontFlashLightComponent",
                                       "LBackFlashLightComponent",  "RBackFlashLightComponent",
                                       "RReverseLightComponent",    "LReverseLightComponent",
                                       "LBrakeLightComponent",      "RBrakeLightComponent"};

void show(engine::Renderer* light, bool on) {
  if (light) light->setEnabled(on);
}
}  // namespace

void CarLightManager::configure(const nlohmann::json& s) {
  for (int i = 0; i < 8; ++i) paths_[i] = s.value(kLightKeys[i], paths_[i]);
}

void CarLightManager::awake() {
  engine::Ref<engine::Renderer>* lights[8] = {&LFrontFlashLightComponent, &RFrontFlashLightComponent,
                                             &LBackFlashLightComponent,  &RBackFlashLightComponent,
                                             &RReverseLightComponent,    &LReverseLightComponent,
                                             &LBrakeLightComponent,      &RBrakeLightComponent};
  // An empty path leaves its reference unset, and show skips such a light.
  for (int i = 0; i < 8; ++i)
    if (!paths_[i].empty()) *lights[i] = componentAt<engine::Renderer>(*this, paths_[i], kLightKeys[i]);
}

void CarLightManager::start() {
  showFlashers(false);
  for (auto* l : {RReverseLightComponent.get(), LReverseLightComponent.get(), LBrakeLightComponent.get(),
                  RBrakeLightComponent.get()})
    show(l, false);
  // Each call flips the flashers, so they are lit for one second and dark for the next.
  invokeRepeating([this] { flickering(); }, 0.5f, 1);
}

void CarLightManager::update() {
  show(LBrakeLightComponent.get(), isBrakeOn);
  show(RBrakeLightComponent.get(), isBrakeOn);
  show(RReverseLightComponent.get(), isReverseOn);
  show(LReverseLightComponent.get(), isReverseOn);
}

void CarLightManager::showFlashers(bool on) {
  for (auto* l : {LFrontFlashLightComponent.get(), RFrontFlashLightComponent.get(), LBackFlashLightComponent.get(),
                  RBackFlashLightComponent.get()})
    show(l, on);
}

void CarLightManager::switchFlashLight() {
  if (startFlashing) {
    startFlashing = false;
    showFlashers(false);
    isFlashLightOn = false;
  } else {
    startFlashing = true;
  }
}

// The else branch serves a startFlashing cleared from outside, as Car_Move does from the stream:
// the flashers go dark at the next call.
void CarLightManager::flickering() {
  if (startFlashing) {
    isFlashLightOn = !isFlashLightOn;
    showFlashers(isFlashLightOn);
  } else {
    showFlashers(false);
    isFlashLightOn = false;
  }
}

}  // namespace driving
