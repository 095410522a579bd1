/*
 * Starts a jump from the jump button by firing the animator's trigger. isCharacterJumping works as
 * a latch: the press sets it, and further presses are ignored until the end of the jump clears it
 * from outside.
 */
#include "characters/characterWalkingGUI.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "driving/SceneReferences.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/gui/Button.h"

namespace characters {

characterWalkingGUI* characterWalkingGUI::instance(engine::Device& device) {
  return engine::Instance<characterWalkingGUI>::get(device);
}

void characterWalkingGUI::configure(const nlohmann::json& s) { jumpButtonPath_ = s.value("jumpButton", jumpButtonPath_); }

void characterWalkingGUI::awake() {
  // An instance that fails the claim stops here without hooking the button, so one press does not
  // reach two handlers.
  if (!engine::Instance<characterWalkingGUI>::claim(this)) return;
  if (!jumpButtonPath_.empty()) jumpButton = driving::componentAt<engine::Button>(*this, jumpButtonPath_, "jumpButton");
  if (engine::Button* button = jumpButton.get()) {
    // The listener holds a reference it checks on each click, because the button can outlive this
    // component.
    const engine::Ref<characterWalkingGUI> self(this);
    button->onClick.addListener([self] {
      if (characterWalkingGUI* gui = self.get()) gui->jumpButtonOnClickEventHandler();
    });
  }
}

void characterWalkingGUI::jumpButtonOnClickEventHandler() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (!avatar || avatar->STATE != TarvexCharacter::CHARACTER_ON_FOOT_STATE || isCharacterJumping) return;
  engine::Animator* animator = avatar->AnimationClass ? avatar->AnimationClass->charAnimator.get() : nullptr;
  // Checked before the latch is set: with no animator no clip would play, no event would clear the
  // latch, and the button would stay dead.
  if (!animator) return;
  isCharacterJumping = true;
  animator->setTrigger("jump");
}

}  // namespace characters
