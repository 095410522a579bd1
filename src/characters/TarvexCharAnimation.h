#pragma once
// The switch between the avatar's exclusive animator bools ("idle", "driving", "sitting_idle",
// "sitting_idle_1", "sitting_idle_2", "Male_Sitting_Pose" on the avatar template): exactly one of
// them is true, and the animator's transitions follow it.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

namespace characters {

class TarvexCharAnimation : public engine::Component {
  ENGINE_COMPONENT(TarvexCharAnimation)
 public:
  engine::Ref<engine::Animator> charAnimator;
  std::vector<std::string> boolParamNames;

  // Sets the bool `name` and clears the others of the list; nothing when it is already set.
  void goToThisAnimation(const std::string& name);

  // Settings: "boolParamNames": [...].
  void configure(const nlohmann::json& settings) override;
  void awake() override;
};

}  // namespace characters
