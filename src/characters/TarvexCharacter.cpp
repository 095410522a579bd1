/*
 * Sets an avatar up as the local player's or as a remote copy, then keeps the name over it in
 * place every frame. created() does the setup, called by the network callback or, when that has
 * not come, by start(), and the local_ it stores decides which riding state counts and whether the
 * label may be hidden. lateUpdate() finds the label, then placeNameLabel() puts it over the head
 * or over the roof of the car the avatar rides in.
 */
#include "characters/TarvexCharacter.h"

#include <algorithm>

#include "characters/TarvexCharAnimation.h"
#include "characters/charController.h"
#include "characters/characterWalkingGUI.h"
#include "driving/Car_Move.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "screens/CrossRoadsSceneHolder.h"

namespace characters {

TarvexCharacter* TarvexCharacter::forLocalPlayer(engine::Device& device) {
  // Null when no avatar is installed, and also when the installed one is of another type.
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
    // An avatar without a network view has no other owner, so it counts as local.
    created(!view || view->isMine());
  }
}

void TarvexCharacter::onNetworkInstantiate(realtime::NetworkView& view, const realtime::Player&) {
  created(view.isMine());
}

void TarvexCharacter::created(bool mine) {
  // Set first, so that a later start() does not run the setup a second time.
  created_ = true;
  local_ = mine;
  if (mine) {
    driving::LocalAvatar::install(device(), *this);
    gameObject().setTag("character");
    // The jump flag lives in the GUI and not in the avatar, so a new avatar clears whatever value
    // it finds there.
    if (characterWalkingGUI* gui = characterWalkingGUI::instance(device())) gui->isCharacterJumping = false;
  } else {
    if (auto* listener = getComponent<engine::AudioListener>()) listener->setEnabled(false);
    if (auto* capsule = TarvexCharacterController.get()) capsule->setEnabled(false);
  }
  if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device()))
    if (gameObject().parent() != town) gameObject().setParent(town, true);
}

bool TarvexCharacter::drivingOrPassenger() const {
  // STATE is the fallback: it is used for the local avatar, before created() has run, and for a
  // copy that has no charController.
  uint8_t state = STATE;
  if (created_ && !local_)
    if (const charController* controller = charControllerComponent.get()) state = controller->networkPlayerState;
  return state == CHARACTER_DRIVING_STATE || state == CHARACTER_PASSENGER_STATE;
}

void TarvexCharacter::lateUpdate() {
  if (!nameLabel_)
    if (auto* billboard = gameObject().getComponentInChildren<screens::TarvexBillboard>(true)) {
      nameLabel_ = billboard->getComponent<engine::TextMesh>();
      // Must be read before placeNameLabel() first moves the label, or a roof position would be
      // kept as the place on foot.
      labelOnFoot_ = billboard->transform().localPosition();
    }
  engine::TextMesh* label = nameLabel_.get();
  if (!label) return;
  // The player's own name shows only while the player is on foot: seated, it would stand over the
  // roof of the car the camera follows, in the middle of the screen's drift panel. Other players'
  // names always show.
  if (local_) label->setEnabled(!drivingOrPassenger());
  placeNameLabel(*label);
}

void TarvexCharacter::placeNameLabel(engine::TextMesh& label) {
  engine::Transform& t = label.transform();
  engine::GameObject* anchor = drivingOrPassenger() ? gameObject().parent() : nullptr;
  driving::Car_Move* move = anchor ? anchor->getComponentInParent<driving::Car_Move>() : nullptr;
  // Measuring a roof visits every mesh of the shell, so it is done only when the car differs from
  // the last one. Stepping out and back into the same car reuses the height.
  if (move && roofOf_.get() != &move->gameObject()) {
    roofOf_ = &move->gameObject();
    roofHeight_ = roofHeightOf(move->gameObject());
  }
  // Covers being on foot, a seat whose parents hold no Car_Move, and a car whose roof height came
  // out as 0.
  if (!move || roofHeight_ <= 0) {
    if (t.localPosition() != labelOnFoot_) t.setLocalPosition(labelOnFoot_);
    return;
  }
  // Straight above the avatar along the car's up, its lower edge just clear of the roof at the
  // size the billboard gives it.
  const engine::Transform& car = move->transform();
  // Working in the car's space keeps the avatar's sideways and lengthwise place and replaces only
  // the height, so the name tilts with the car.
  engine::Vec3 above = car.inverseTransformPoint(transform().position());
  if (label.text != labelText_) {  // the block's height is measured again only when the name changes
    labelText_ = label.text;
    labelHeight_ = label.size().y;
  }
  // With a roof at 1.4, a block 2 units high and a scale of 0.1, the label's centre goes to 1.4 +
  // 0.15 + 0.5 * 2 * 0.1 = 1.65. The scale is read every frame because the billboard changes it.
  above.y = roofHeight_ + kLabelOverRoof + 0.5f * labelHeight_ * t.localScale().y;
  t.setPosition(car.transformPoint(above));
}

float TarvexCharacter::roofHeightOf(const engine::GameObject& car) {
  engine::GameObject* shell = car.findChild("Shell");
  if (!shell) return 0;
  // Starting at 0 means a shell wholly below the car's origin gives 0, the same as no shell.
  float top = 0;
  for (const engine::MeshRenderer* part : shell->getComponentsInChildren<engine::MeshRenderer>(true)) {
    if (!part->mesh) continue;
    const auto [low, high] = part->mesh->bounds();
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of corner choose x, y and z: corner 5 (binary 101) is high x, low y, high
      // z. All eight are tried because on a rotated part any of them can be the highest.
      const engine::Vec3 local{corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
      top = std::max(top, car.transform().inverseTransformPoint(part->transform().transformPoint(local)).y);
    }
  }
  return top;
}

void TarvexCharacter::onDestroy() {
  driving::LocalAvatar::remove(device(), this);
}

void TarvexCharacter::onControllerHit(const engine::ControllerColliderHit& hit) {
  const engine::Collider* collider = hit.collider.get();
  // Holds its value between hits, and a hit on anything not tagged "Terrain" clears it.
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
