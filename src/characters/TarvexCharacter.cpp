#include "characters/TarvexCharacter.h"

#include "characters/TarvexCharAnimation.h"
#include "characters/charController.h"
#include "characters/characterWalkingGUI.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "screens/CrossRoadsSceneHolder.h"

namespace characters {

TarvexCharacter* TarvexCharacter::forLocalPlayer(engine::Device& device) {
  return dynamic_cast<TarvexCharacter*>(driving::LocalAvatar::of(device));
}

void TarvexCharacter::awake() {
  AnimationClass = getComponent<TarvexCharAnimation>();
  TarvexCharacterController = getComponent<engine::CharacterController>();
  charControllerComponent = getComponent<charController>();
  if (auto* capsule = TarvexCharacterController.get())
    capsule->onControllerColliderHit = [this](const engine::ControllerColliderHit& hit) { onControllerHit(hit); };
}

void TarvexCharacter::start() {
  // An avatar made outside the room service (a test, a tool) counts as the local player's.
  if (!created_) {
    const realtime::NetworkView* view = realtime::NetworkView::of(gameObject());
    created(!view || view->isMine());
  }
}

void TarvexCharacter::onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player&) {
  created(view.isMine());
}

void TarvexCharacter::created(bool mine) {
  created_ = true;
  local_ = mine;
  if (mine) {
    driving::LocalAvatar::install(device(), *this);
    gameObject().setTag("character");
    if (characterWalkingGUI* gui = characterWalkingGUI::instance(device())) gui->isCharacterJumping = false;
  } else {
    if (auto* listener = getComponent<engine::AudioListener>()) listener->setEnabled(false);
    if (auto* capsule = TarvexCharacterController.get()) capsule->setEnabled(false);
  }
  if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device()))
    if (gameObject().parent() != town) gameObject().setParent(town, true);
}

void TarvexCharacter::lateUpdate() {
  // The player's own name shows only while the player is on foot: seated, it would stand over the
  // roof of the car the camera follows, in the middle of the screen's drift panel. Other players'
  // names always show.
  if (!local_) return;
  if (!nameLabel_)
    if (auto* billboard = gameObject().getComponentInChildren<screens::TarvexBillboard>(true))
      nameLabel_ = billboard->getComponent<engine::TextMesh>();
  if (engine::TextMesh* label = nameLabel_.get()) label->setEnabled(!drivingOrPassenger());
}

void TarvexCharacter::onDestroy() {
  driving::LocalAvatar::remove(device(), this);
}

void TarvexCharacter::onControllerHit(const engine::ControllerColliderHit& hit) {
  const engine::Collider* collider = hit.collider.get();
  onTerrain = collider && collider->compareTag("Terrain");
}

void TarvexCharacter::setMovement(bool idle, bool walking, bool running) {
  isCharacterIdle = idle;
  isCharacterWalking = walking;
  isCharacterRunning = running;
}

void TarvexCharacter::setAnimatorSpeed(int value) {
  if (TarvexCharAnimation* animation = AnimationClass.get())
    if (engine::Animator* animator = animation->charAnimator.get()) animator->setInteger("speed", value);
}

}  // namespace characters
