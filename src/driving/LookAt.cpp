/*
 * Turns its object toward a target resolved once in awake(); with no configured path, a target
 * assigned elsewhere is kept.
 */
#include "driving/LookAt.h"

#include <nlohmann/json.hpp>

#include "driving/SceneReferences.h"
#include "engine/core/GameObject.h"

namespace driving {

void LookAt::configure(const nlohmann::json& s) { targetPath_ = s.value("target", targetPath_); }

void LookAt::awake() {
  if (!targetPath_.empty()) target = objectAt(*this, targetPath_, "target");
}

void LookAt::update() {
  if (const engine::GameObject* t = target.get()) transform().lookAt(t->transform().position());
}

}  // namespace driving
