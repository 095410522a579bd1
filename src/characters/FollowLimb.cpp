/*
 * Resolves the limb path once in awake, then copies that object's world pose in each lateUpdate;
 * without a limb the part stays where it is.
 */
#include "characters/FollowLimb.h"

#include <nlohmann/json.hpp>

#include "driving/SceneReferences.h"
#include "engine/core/GameObject.h"

namespace characters {

void FollowLimb::configure(const nlohmann::json& s) { limbPath_ = s.value("limb", limbPath_); }

void FollowLimb::awake() {
  if (!limbPath_.empty()) limb = driving::objectAt(*this, limbPath_, "limb");
}

void FollowLimb::lateUpdate() {
  if (const engine::GameObject* l = limb.get()) transform().setPositionAndRotation(l->transform().position(), l->transform().rotation());
}

}  // namespace characters
