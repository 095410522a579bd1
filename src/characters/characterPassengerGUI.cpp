/*
 * Takes the local avatar out of its seat, again as a request and a later completion. A press goes
 * to getOutOfTheCar, either directly or through the car-lock question, and the avatar then waits
 * in the transition state. getPlayerOutOfSeat completes the exit by undoing what getInsideTheCar
 * set up. The seat is not stored here: each step looks it up in characterCarRide's
 * seatGameObjectHolder, so both classes work on the same one.
 */
#include "characters/characterPassengerGUI.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "characters/SeatRequest.h"
#include "characters/carSeatIdentifier.h"
#include "characters/characterCarRide.h"
#include "driving/Car_Move.h"
#include "driving/SceneReferences.h"
#include "driving/SmoothFollowCSharp.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/physics/CharacterController.h"
#include "screens/CrossRoadsSceneHolder.h"

namespace characters {

namespace {
// Null when the town has no characterCarRide, when its holder is empty, or when the held object
// has no seat component.
carSeatIdentifier* heldSeat(engine::Device& device) {
  characterCarRide* ride = characterCarRide::instance(device);
  engine::GameObject* seat = ride ? ride->seatGameObjectHolder.get() : nullptr;
  return seat ? seat->getComponent<carSeatIdentifier>() : nullptr;
}
}  // namespace

characterPassengerGUI* characterPassengerGUI::instance(engine::Device& device) {
  return device.world().findObjectOfType<characterPassengerGUI>();
}

void characterPassengerGUI::configure(const nlohmann::json& s) {
  engine::Component::configure(s);
  passengerPath_ = s.value("exitButtonPassanger", passengerPath_);
  driverPath_ = s.value("exitButtonDriver", driverPath_);
}

void characterPassengerGUI::start() {
  if (!passengerPath_.empty()) exitButtonPassanger = driving::objectAt(*this, passengerPath_, "exitButtonPassanger");
  if (!driverPath_.empty()) exitButtonDriver = driving::objectAt(*this, driverPath_, "exitButtonDriver");
  // Both buttons share one handler, since the held seat, not the button pressed, tells whether the
  // driver or a passenger is leaving. A path that gave no object, or an object without a button,
  // is passed over.
  for (engine::GameObject* b : {exitButtonPassanger.get(), exitButtonDriver.get()})
    if (auto* button = b ? b->getComponent<engine::Button>() : nullptr)
      button->onClick.addListener([this] { getOutOfTheCarGuiEvent(); });
}

void characterPassengerGUI::getOutOfTheCarGuiEvent() {
  carSeatIdentifier* seat = heldSeat(device());
  if (!seat) return;
  // The car's owner at its wheel chooses whether the car stays locked behind it.
  if (seat->driverSeat && seat->onCarOwnersDevice())
    if (driving::CarLockQuestion* question = driving::CarLockQuestion::find(world())) {
      // Nothing has been requested yet at this point: the avatar keeps its seat and state until
      // the question calls getOutOfTheCar with the answer.
      question->showCarLockPopUp(*this);
      return;
    }
  // Reached by passengers, by a driver whose device does not own the car, and by the owner when
  // the world holds no lock question; none of them asks for a lock.
  getOutOfTheCar(false);
}

void characterPassengerGUI::getOutOfTheCar(bool lockThisSeat) {
  carSeatIdentifier* seat = heldSeat(device());
  if (TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device()))
    avatar->STATE = TarvexCharacter::CHARACTER_TRANSITION_STATE;
  // Starts the wait before the request is sent, so that an answer handled inside that call can
  // still end it.
  requestGetOutOfCarTimerSwitch(false);
  log().info("Car ride: asking to get out{}", lockThisSeat ? " and lock the car" : "");
  if (seat) seat->requestGettingOutOfThisSeat(lockThisSeat);
}

void characterPassengerGUI::update() {
  if (!seatRequestOverdue(tryingToSitInThisSeat, requestTimer, timeOutInSeconds, device().time().deltaTime())) return;
  // No answer: on foot again, though still on the seat with the collider off.
  if (TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device()))
    avatar->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  log().warn("Car ride: no answer about getting out in {:g} s", timeOutInSeconds);
}

// getOutOfTheCar passes false as a request begins, getPlayerOutOfSeat passes true once it is
// settled.
void characterPassengerGUI::requestGetOutOfCarTimerSwitch(bool reset) {
  switchSeatRequestTimer(reset, tryingToSitInThisSeat, requestTimer, timeOutInSeconds);
}

void characterPassengerGUI::detachPlayerGameObjectFromSeatObject() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  engine::GameObject* town = screens::CrossRoadsSceneHolder::GameObjectInstance(device());
  // Keeps the world pose while changing parents, so the avatar does not jump; an avatar already
  // under the town is left alone.
  if (avatar && avatar->gameObject().parent() != town) avatar->gameObject().setParent(town, true);
}

void characterPassengerGUI::getPlayerOutOfSeat() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (!avatar) return;
  // Has to come before the avatar is placed: still parented to the seat, it would be carried along
  // by the car from its new position.
  detachPlayerGameObjectFromSeatObject();
  if (carSeatIdentifier* seat = heldSeat(device())) {
    engine::GameObject* car = seat->car();
    if (driving::Car_Move* move = seat->carMoveComponent.get()) move->hasLocalDriver = false;
    if (engine::GameObject* outside = seat->positionOutside.get())
      avatar->transform().setPosition(outside->transform().position());
    // Only the heading is taken over, so the avatar stands upright on a slope: a car at pitch 10,
    // yaw 90 gives an avatar at pitch 0, yaw 90. Without a car the yaw is 0.
    const float yaw = car ? car->transform().eulerAngles().y : 0;
    avatar->transform().setRotation(engine::fromEuler({0, yaw, 0}));
  }
  // Switched on only after the move to the outside position; earlier, the capsule would come alive
  // inside the car. From here on the steps run even when no seat is held, so the avatar still ends
  // up on foot.
  if (engine::CharacterController* capsule = avatar->TarvexCharacterController.get()) capsule->setEnabled(true);
  if (TarvexCharAnimation* animation = avatar->AnimationClass.get()) animation->goToThisAnimation("idle");
  avatar->networkViewIdOfTheSeatCharIsUsing = 0;
  // Where it stands now, the seat's trigger tells again whether it is at a seat.
  avatar->currentSeatGameobject.reset();
  avatar->currentSeatGameobjectChild.reset();
  avatar->carSeatIdentifierRef.reset();
  avatar->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  if (driving::SmoothFollowCSharp* camera = driving::SmoothFollowCSharp::instance(device()))
    camera->followAvatar(avatar->gameObject());
  requestGetOutOfCarTimerSwitch(true);
  log().info("Car ride: out of the car at ({:.1f}, {:.1f})", avatar->transform().position().x,
             avatar->transform().position().z);
}

}  // namespace characters
