/*
 * Blinks a set of lamps by flipping each light on a repeating timer. configure collects the paths,
 * awake resolves them to lights below this object, and start sets the timer that calls flicker.
 */
#include "screens/ExlightFlicker.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

namespace screens {

void ExlightFlicker::configure(const nlohmann::json& s) {
  if (!s.contains("constructionHazerdsLight")) return;
  const auto& list = s.at("constructionHazerdsLight");
  if (!list.is_array()) throw engine::SceneError("\"constructionHazerdsLight\" is a list of paths to lights");
  for (const auto& p : list) {
    if (!p.is_string()) throw engine::SceneError("\"constructionHazerdsLight\" is a list of paths to lights");
    paths_.push_back(p.get<std::string>());
  }
}

void ExlightFlicker::awake() {
  for (const std::string& path : paths_) {
    engine::GameObject* lamp = gameObject().find(path);
    engine::Light* light = lamp ? lamp->getComponent<engine::Light>() : nullptr;
    if (!light) {
      log().error("ExlightFlicker: no light at \"{}\" below {}", path, gameObject().name());
      // A wrong path costs only its own lamp; the rest still blink.
      continue;
    }
    constructionHazerdsLight.emplace_back(light);
  }
}

void ExlightFlicker::start() { invokeRepeating([this] { flicker(); }, kFirstDelay, kPeriod); }

void ExlightFlicker::flicker() {
  for (const auto& ref : constructionHazerdsLight) {
    engine::Light* light = ref.get();
    if (!light) continue;
    // The new state comes from each light itself, not from a common flag, so two lamps that start
    // in opposite states go on alternating. The glass takes the light's state instead of flipping
    // its own, which keeps the two in step.
    const bool on = !light->enabled();
    light->setEnabled(on);
    for (engine::Renderer* glass : light->gameObject().getComponents<engine::Renderer>()) glass->setEnabled(on);
  }
}

}  // namespace screens
