#pragma once
// The on-foot controls of the play screen beside the joystick: the jump button. A jump starts only
// while the local avatar is on foot and no jump is under way; the jump clip's "resetTrigger"
// event ends it (animationEventHandler).
//
// Content: { "type": "characterWalkingGUI", "jumpButton": "Jump" } (a path to the button).
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Button;
}

namespace characters {

class characterWalkingGUI : public engine::Component {
  ENGINE_COMPONENT(characterWalkingGUI)
 public:
  bool isCharacterJumping = false;  ///< a jump is under way
  engine::Ref<engine::Button> jumpButton;

  // The scene's on-foot controls, or null.
  static characterWalkingGUI* instance(engine::Device& device);

  void jumpButtonOnClickEventHandler();

  void configure(const nlohmann::json& settings) override;
  void awake() override;

 private:
  std::string jumpButtonPath_;
};

}  // namespace characters
