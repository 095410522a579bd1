/*
 * Moves one avatar each frame, by one of two paths chosen on who owns its network view. On the
 * owner's device the avatar's STATE selects the behaviour: on foot, the joystick turns it and the
 * animator's current state decides whether and how fast the capsule moves. On other devices the
 * copy ignores joystick and animator and follows the pose, seat id and state last read from the
 * stream, either gliding towards that pose or hanging on the seat's anchor. Both ends of the
 * stream share one method, so fields are written and read in the same order.
 */
#include "characters/charController.h"

#include <cmath>

#include <spdlog/spdlog.h>

#include "characters/AnimatorStream.h"
#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "characters/characterWalkingGUI.h"
#include "driving/TarvexJoystick.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "screens/CrossRoadsSceneHolder.h"

namespace characters {

namespace {

using engine::Vec3;

// The anchor a seated avatar hangs on: the seat object's "SeatAnchor" (content/templates/CarSeats.json).
engine::GameObject* seatAnchorOf(realtime::NetworkView& seat) { return seat.gameObject().findChild("SeatAnchor"); }

bool seated(uint8_t state) {
  return state == TarvexCharacter::CHARACTER_DRIVING_STATE || state == TarvexCharacter::CHARACTER_PASSENGER_STATE;
}

}  // namespace

// Gives a turn speed in degrees per second, not a heading, since onFoot multiplies it by the frame
// time. Stick full right with y at 0 gives 90, so a frame of 0.02 s turns the avatar 1.8 degrees.
// A centred stick gives 0, and so does an axis lying exactly on the dead zone's edge, because each
// comparison is strict.
float charController::turnRate(float x, float y) {
  const bool left = x < -kDeadZone, right = x > kDeadZone, middleX = -kDeadZone < x && x < kDeadZone;
  const bool up = y > kDeadZone, back = y < -kDeadZone, middleY = -kDeadZone < y && y < kDeadZone;
  if (left && up) return -45;
  if (middleX && up) return 0;
  if (right && up) return 45;
  if (left && middleY) return -90;
  if (right && middleY) return 90;
  if (left && back) return -135;
  if (middleX && back) return 180;
  if (right && back) return 135;
  return 0;
}

void charController::awake() {
  characterReference = getComponent<TarvexCharacter>();
  networkAnimationView = getComponent<AnimatorStream>();
  OtherPlayersAudioListener = getComponent<engine::AudioListener>();
  view_ = realtime::NetworkView::of(gameObject());
}

// An avatar without a network view counts as local, so it still obeys the joystick.
bool charController::isMine() const {
  const realtime::NetworkView* view = view_.get();
  return !view || view->isMine();
}

void charController::start() {
  characterNetworkPosition = Vec3{0};
  characterNetworkRotation = engine::identityQuat();
  if (TarvexCharacter* c = characterReference.get()) {
    if (TarvexCharAnimation* animation = c->AnimationClass.get()) animation->goToThisAnimation("idle");
    c->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  }
}

// The joystick is shared by the whole device, so a remote copy being enabled or destroyed must not
// zero the local player's input.
void charController::onEnable() {
  if (isMine()) resetCharVars();
}

void charController::onDestroy() {
  if (isMine()) resetCharVars();
}

void charController::resetCharVars() {
  if (TarvexCharacter* c = characterReference.get()) c->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  resetcControlVars();
}

driving::TarvexJoystick* charController::joystick() {
  // Looked for again at most once a second while the scene has none (a search walks every component).
  const double now = device().time().timeExact();
  if (!joystick_ && now >= nextJoystickSearch_) {
    joystick_ = world().findObjectOfType<driving::TarvexJoystick>();
    nextJoystickSearch_ = now + 1;
  }
  return joystick_.get();
}

void charController::resetcControlVars() {
  if (driving::TarvexJoystick* stick = joystick()) stick->x = stick->y = 0;
}

void charController::update() {
  if (isMine()) localUpdate();
  else remoteUpdate();
}

void charController::localUpdate() {
  TarvexCharacter* c = characterReference.get();
  if (!c) return;
  characterWalkingGUI* walking = characterWalkingGUI::instance(device());
  switch (c->STATE) {
    case TarvexCharacter::CHARACTER_ON_FOOT_STATE:
      onFoot();
      break;
    case TarvexCharacter::CHARACTER_RELAXING_STATE:
      // The jump flag is cleared in each state but on foot; left set, it would send onFoot
      // straight back into the jump branch when the avatar stands again.
      if (walking) walking->isCharacterJumping = false;
      if (auto* capsule = c->TarvexCharacterController.get())
        capsule->simpleMove(engine::Physics::of(device()).gravity() * device().time().deltaTime());
      break;
    case TarvexCharacter::CHARACTER_TRANSITION_STATE:
      // Zeroed every frame of the transition, so a stick still held does not turn the avatar as
      // soon as it is on foot.
      resetcControlVars();
      if (walking) walking->isCharacterJumping = false;
      break;
    case TarvexCharacter::CHARACTER_DRIVING_STATE:
    case TarvexCharacter::CHARACTER_PASSENGER_STATE:
      if (walking) walking->isCharacterJumping = false;
      if (c->currentSeatGameobjectChild) {
        transform().setLocalPosition(Vec3{0});
        transform().setLocalRotation(engine::identityQuat());
      }
      break;
    default:
      break;
  }
}

void charController::onFoot() {
  TarvexCharacter& c = *characterReference;
  engine::CharacterController* capsule = c.TarvexCharacterController.get();
  engine::Animator* animator = c.AnimationClass ? c.AnimationClass->charAnimator.get() : nullptr;
  const float dt = device().time().deltaTime();
  const characterWalkingGUI* walking = characterWalkingGUI::instance(device());
  const bool jumping = walking && walking->isCharacterJumping;

  const driving::TarvexJoystick* stick = joystick();
  angel = stick ? turnRate(stick->x, stick->y) : 0;
  charRotation = transform().eulerAngles();
  charRotation.y += angel * dt;
  // During a jump the heading stays fixed. The turn worked out above is not saved up, as
  // charRotation is read afresh from the transform every frame.
  if (!jumping) transform().setEulerAngles(charRotation);
  // Taken after the turn, so this frame's step already goes along the new heading.
  forward = transform().forward();
  if (!capsule || !animator) return;

  const engine::AnimatorStateInfo state = animator->getCurrentAnimatorStateInfo(0);
  if (jumping) {
    jump(state);
  } else if (c.isCharacterWalking) {
    // Wanting to walk is not enough: the step waits until the animator is in a walking state,
    // which keeps the body from sliding while the legs still blend.
    if (state.tagHash == TarvexCharacter::walkingAnimationTagHash) capsule->simpleMove(forward * kWalkSpeed);
  } else if (!c.isCharacterRunning) {
    capsule->simpleMove(engine::Physics::of(device()).gravity() * dt);
  } else {
    const engine::AnimatorTransitionInfo transition = animator->getAnimatorTransitionInfo(0);
    // A run may start moving before its state is reached, once the blend from walk or idle has
    // passed its own threshold; after that the running tag carries the movement.
    if (transition.nameHash == TarvexCharacter::walkToRunTransition && transition.normalizedTime > kWalkToRunAfter)
      capsule->simpleMove(forward * kRunSpeed);
    if (transition.nameHash == TarvexCharacter::idleToRunTransition && transition.normalizedTime > kIdleToRunAfter)
      capsule->simpleMove(forward * kRunSpeed);
    if (state.tagHash == TarvexCharacter::runningAnimationTagHash) capsule->simpleMove(forward * kRunSpeed);
  }
}

// The caller must have checked the character and its capsule, as both are dereferenced here.
// moveDirection is a velocity kept between frames: it is set while grounded in the launch phase,
// then gravity is taken off it each frame.
void charController::jump(const engine::AnimatorStateInfo& state) {
  engine::CharacterController& capsule = *characterReference->TarvexCharacterController;
  const float dt = device().time().deltaTime();
  const float t = state.normalizedTime;
  // A moving jump: the lift while its normalised time is below 0.3, then a fall four times as
  // steep; the forward speed holds until the jump ends.
  auto movingJump = [&](float forwardSpeed, float upSpeed) {
    if (t < kLaunchUntil) {
      if (capsule.isGrounded()) moveDirection = Vec3{forward.x * forwardSpeed, upSpeed, forward.z * forwardSpeed};
      moveDirection.y -= gravityFactor * dt;
    } else {
      moveDirection.y -= 4 * gravityFactor * dt;
    }
    capsule.move(moveDirection * dt);
  };
  if (state.tagHash == TarvexCharacter::jumpIdleAnimationTagHash) {
    // The standing jump lifts only inside this window of the clip; before and after it the capsule
    // is pressed down at a steady 1 unit per second.
    if (t > kIdleJumpFrom && t < kIdleJumpUntil) {
      if (capsule.isGrounded()) moveDirection = Vec3{0, idleJumpwHeight, 0};
      moveDirection.y -= gravityFactor * dt;
      capsule.move(moveDirection * dt);
    } else {
      moveDirection.y -= gravityFactor * dt;
      capsule.move(Vec3{0, -1, 0} * dt);
    }
  } else if (state.tagHash == TarvexCharacter::jumpWalkAnimationTagHash) {
    movingJump(walkJump, walkJumpwHeight);
  } else if (state.tagHash == TarvexCharacter::jumpRunAnimationTagHash) {
    movingJump(runJump, runJumpwHeight);
  }
  // Any other state (the blend into the jump): no movement this frame.
}

void charController::remoteUpdate() {
  const float dt = device().time().deltaTime();
  // An exception costs this copy the rest of one frame; the next update starts over.
  try {
    if (seated(networkPlayerState)) {
      // Seated, but no seat id has arrived: the copy stays where it is until one does.
      if (networkViewIdOfTheSeatCharIsUsingNetwork == 0) return;
      if (!networkSeatObject) {
        realtime::RealtimeClient* client = realtime::RealtimeClient::find(device());
        realtime::NetworkView* seat = client ? client->findView(networkViewIdOfTheSeatCharIsUsingNetwork) : nullptr;
        if (!seat) return;  // not here (yet): tried again next frame
        networkSeatObject = seatAnchorOf(*seat);
      }
      if (engine::GameObject* anchor = networkSeatObject.get()) {
        if (gameObject().parent() != anchor) gameObject().setParent(anchor, false);
        // Pinned every frame, so the copy rides with the car and the streamed world pose is not
        // used while seated.
        transform().setLocalPosition(Vec3{0});
        transform().setLocalRotation(engine::identityQuat());
      }
      return;
    }
    // start() left the target at the origin, so the first frame on foot takes the copy's own pose
    // as target; otherwise it would glide towards the origin until a pose arrived.
    if (firstSpwan) {
      characterNetworkPosition = transform().position();
      characterNetworkRotation = transform().rotation();
      firstSpwan = false;
    } else {
      // Covers a fraction of the remaining gap each frame: at a fraction of 0.2, a gap of 1
      // becomes 0.8, then 0.64.
      transform().setPosition(engine::lerp(transform().position(), characterNetworkPosition, dt * kFollowRate));
      transform().setRotation(engine::slerp(transform().rotation(), characterNetworkRotation, dt * kFollowRate));
    }
    // Forgetting the anchor makes the next ride look up its own seat. The copy is then put back
    // under the town, or it would go on being carried by the car it left.
    networkSeatObject.reset();
    engine::GameObject* parent = gameObject().parent();
    if (!parent || !parent->compareTag("crossRoadSceneHolder"))
      if (engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device()))
        gameObject().setParent(town, true);
  } catch (const std::exception& e) {
    log().warn("avatar copy: {}", e.what());
  }
}

void charController::onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView&) {
  TarvexCharacter* c = characterReference.get();
  if (stream.isWriting()) {
    stream.writeVector3(transform().position());
    stream.writeQuaternion(transform().rotation());
    stream.writeInt(c ? c->networkViewIdOfTheSeatCharIsUsing : 0);
    stream.writeByte(c ? c->STATE : TarvexCharacter::CHARACTER_ON_FOOT_STATE);
    return;
  }
  const Vec3 position = stream.readVector3();
  const engine::Quat rotation = stream.readQuaternion();
  // Seat id and state are stored before the pose is checked, so a dropped pose does not hold back
  // getting in or out.
  networkViewIdOfTheSeatCharIsUsingNetwork = stream.readInt();
  networkPlayerState = stream.readByte();
  // Another device's numbers: a pose that is not one (not finite, no rotation) is not taken.
  bool finite = true;
  // One NaN let through would stay for good, because each new position is blended from the
  // previous one.
  for (float v : {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w}) finite = finite && std::isfinite(v);
  // A rotation of near zero length cannot be normalised; one of (0, 0, 0, 2) can, and becomes (0,
  // 0, 0, 1).
  if (!finite || glm::length(rotation) < 1e-3f) {
    // Logged once per avatar, as a bad sender could repeat it with every update.
    if (!badPoseLogged_) log().warn("avatar copy: a pose that is not one was received and dropped");
    badPoseLogged_ = true;
    return;
  }
  characterNetworkPosition = position;
  characterNetworkRotation = glm::normalize(rotation);
}

}  // namespace characters
