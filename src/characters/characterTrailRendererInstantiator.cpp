/*
 * Leaves a footprint when a foot event calls one of the two public methods, which differ only in
 * the template and anchor they hand to footprint. The anchors are looked up once, in awake, from
 * the paths that configure stored, so configure has to run first.
 */
#include "characters/characterTrailRendererInstantiator.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/TarvexCharacter.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace characters {

void characterTrailRendererInstantiator::configure(const nlohmann::json& s) {
  rightFootPrefab = s.value("rightFootPrefab", rightFootPrefab);
  leftFootPrefab = s.value("leftFootPrefab", leftFootPrefab);
  rightHolderPath_ = s.value("rightFootHolder", rightHolderPath_);
  leftHolderPath_ = s.value("leftFootHolder", leftHolderPath_);
}

void characterTrailRendererInstantiator::awake() {
  characterReference = getComponent<TarvexCharacter>();
  // An empty path leaves the anchor null, and footprint then skips that foot silently.
  if (!rightHolderPath_.empty()) rightFootHolder = gameObject().find(rightHolderPath_);
  if (!leftHolderPath_.empty()) leftFootHolder = gameObject().find(leftHolderPath_);
}

void characterTrailRendererInstantiator::rightFootTrailRenderer() { footprint(rightFootPrefab, rightFootHolder.get()); }
void characterTrailRendererInstantiator::leftFootTrailRenderer() { footprint(leftFootPrefab, leftFootHolder.get()); }

void characterTrailRendererInstantiator::footprint(const std::string& prefab, engine::GameObject* holder) {
  const TarvexCharacter* c = characterReference.get();
  if (!c || !c->onTerrain || !holder || prefab.empty()) return;
  // A template that cannot be instantiated costs one print and a warning; uncaught, the exception
  // would escape into the caller of the foot event.
  try {
    device().scenes().instantiate(prefab, holder->transform().position(), holder->transform().rotation());
  } catch (const std::exception& e) {
    log().warn("footprint {}: {}", prefab, e.what());
  }
}

}  // namespace characters
