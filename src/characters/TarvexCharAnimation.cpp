/*
 * Makes one named animator bool true and the other listed ones false, with the names read from the
 * settings.
 */
#include "characters/TarvexCharAnimation.h"

#include <nlohmann/json.hpp>

#include "engine/animation/Animator.h"

namespace characters {

void TarvexCharAnimation::configure(const nlohmann::json& s) {
  if (s.contains("boolParamNames")) boolParamNames = s.at("boolParamNames").get<std::vector<std::string>>();
}

void TarvexCharAnimation::awake() { charAnimator = getComponent<engine::Animator>(); }

void TarvexCharAnimation::goToThisAnimation(const std::string& name) {
  engine::Animator* animator = charAnimator.get();
  if (!animator || animator->getBool(name)) return;
  // A name missing from the list clears every listed bool and sets none.
  for (const std::string& param : boolParamNames) animator->setBool(param, param == name);
}

}  // namespace characters
