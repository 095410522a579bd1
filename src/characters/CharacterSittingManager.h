#pragma once
// Resting on the ground, one per town: the sit button sits the standing avatar down (the
// relaxing state), the change-pose button cycles its three poses, the stand button gets it up.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace characters {

class CharacterSittingManager : public engine::Component {
  ENGINE_COMPONENT(CharacterSittingManager)
 public:
  uint8_t currentSitPosistion = 0;  ///< the pose shown: 1 "sitting_idle_1", 2 "sitting_idle_2", 3 "Male_Sitting_Pose"

  static CharacterSittingManager* instance(engine::Device& device);

  void sitGuiEvent();         ///< only while the avatar stands idle
  void shuffleSitGuiEvent();  ///< the next pose
  void standGuiEvent();       ///< only while it rests

  // Settings: "sitButton", "standButton", "shuffleSitButton" (paths from the town root to the
  // buttons whose clicks this takes).
  void configure(const nlohmann::json& settings) override;
  void start() override;

 private:
  std::string sitPath_, standPath_, shufflePath_;
};

}  // namespace characters
