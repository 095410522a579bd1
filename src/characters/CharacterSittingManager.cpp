/*
 * Connects three GUI buttons to the local player's avatar for resting on the ground. start
 * resolves the paths that configure stored and attaches the handlers. The handlers look the avatar
 * up on each click, so a replaced avatar needs no new wiring. The avatar's STATE links them:
 * sitting sets the relaxing state, and standing up requires it.
 */
#include "characters/CharacterSittingManager.h"

#include <utility>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "driving/SceneReferences.h"

namespace characters {

namespace {
void show(TarvexCharacter& avatar, const char* animation) {
  if (TarvexCharAnimation* a = avatar.AnimationClass.get()) a->goToThisAnimation(animation);
}
}  // namespace

CharacterSittingManager* CharacterSittingManager::instance(engine::Device& device) {
  return device.world().findObjectOfType<CharacterSittingManager>();
}

void CharacterSittingManager::configure(const nlohmann::json& s) {
  engine::Component::configure(s);
  sitPath_ = s.value("sitButton", sitPath_);
  standPath_ = s.value("standButton", standPath_);
  shufflePath_ = s.value("shuffleSitButton", shufflePath_);
}

void CharacterSittingManager::start() {
  // One loop serves all three buttons by pairing each path with a member function. An empty path
  // leaves that button unconnected.
  const std::pair<const std::string*, void (CharacterSittingManager::*)()> buttons[] = {
      {&sitPath_, &CharacterSittingManager::sitGuiEvent},
      {&standPath_, &CharacterSittingManager::standGuiEvent},
      {&shufflePath_, &CharacterSittingManager::shuffleSitGuiEvent}};
  for (const auto& [path, handler] : buttons)
    if (!path->empty())
      if (auto button = driving::componentAt<engine::Button>(*this, *path, "button"))
        button->onClick.addListener([this, handler] { (this->*handler)(); });
}

void CharacterSittingManager::sitGuiEvent() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  const TarvexCharAnimation* a = avatar ? avatar->AnimationClass.get() : nullptr;
  const engine::Animator* animator = a ? a->charAnimator.get() : nullptr;
  // The test is on the animation state of layer 0, not on STATE, so a walking avatar cannot sit
  // down.
  if (!animator || !animator->getCurrentAnimatorStateInfo(0).isName("idle")) return;
  avatar->STATE = TarvexCharacter::CHARACTER_RELAXING_STATE;
  show(*avatar, "sitting_idle_1");
}

void CharacterSittingManager::shuffleSitGuiEvent() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (!avatar) return;
  // From the initial 0, presses give 1, 2, 3, 1. After standGuiEvent, which sets 1, they give 2,
  // 3, 1. Index 0 of kPoses is never reached here; it only lines the names up with the pose
  // numbers.
  ++currentSitPosistion;
  if (currentSitPosistion > 3) currentSitPosistion = 1;
  static constexpr const char* kPoses[] = {"sitting_idle_1", "sitting_idle_1", "sitting_idle_2", "Male_Sitting_Pose"};
  show(*avatar, kPoses[currentSitPosistion]);
}

void CharacterSittingManager::standGuiEvent() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (!avatar || avatar->STATE != TarvexCharacter::CHARACTER_RELAXING_STATE) return;
  avatar->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  show(*avatar, "idle");
  currentSitPosistion = 1;
}

}  // namespace characters
