/*
 * Takes the local avatar from a press of the get-in button to a place in the car, in two halves
 * joined by seatGameObjectHolder. The first half stores the seat there, parks the avatar in the
 * transition state, starts the countdown and sends the request. The second, getInsideTheCar, takes
 * no seat argument: it reads the holder, so a request must have filled it first. Between the two,
 * update watches the countdown. The holder keeps the seat after the avatar is in, because the
 * ownership requests, the camera and the way out read it too.
 */
#include "characters/characterCarRide.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "characters/SeatRequest.h"
#include "characters/carSeatIdentifier.h"
#include "characters/charController.h"
#include "driving/Car_Move.h"
#include "driving/SceneReferences.h"
#include "driving/DrivingGround.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/TownFlags.h"
#include "driving/guiTouchesManager.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/physics/CharacterController.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"

namespace characters {

namespace {
// Gives null both for a null object and for one without the seat component, so callers need a
// single check.
carSeatIdentifier* seatOf(engine::GameObject* seatObject) {
  return seatObject ? seatObject->getComponent<carSeatIdentifier>() : nullptr;
}

// The avatar shows `animation` at once (its bool set, and the animator in that state now).
void playAtOnce(TarvexCharacter& avatar, const char* animation) {
  if (TarvexCharAnimation* a = avatar.AnimationClass.get()) {
    a->goToThisAnimation(animation);
    if (engine::Animator* animator = a->charAnimator.get()) animator->play(animation);
  }
}
}  // namespace

// Searches the world on each call and can give null, which callers have to handle.
characterCarRide* characterCarRide::instance(engine::Device& device) {
  return device.world().findObjectOfType<characterCarRide>();
}

void characterCarRide::configure(const nlohmann::json& s) {
  engine::Component::configure(s);
  // The current value is the fallback, so a missing key leaves the path unchanged; a key that
  // holds something other than a string throws.
  getInPath_ = s.value("getInButton", getInPath_);
}

void characterCarRide::start() {
  if (!carGuiManager) carGuiManager = driving::guiTouchesManager::instance(device());
  if (!getInPath_.empty())
    if (auto button = driving::componentAt<engine::Button>(*this, getInPath_, "getInButton")) {
      getInButton = &button->gameObject();
      button->onClick.addListener([this] { getInsideTheCarGuiEvent(); });
    }
}

void characterCarRide::getInsideTheCarGuiEvent() {
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  // Away from a seat the press does nothing: no request is sent and the avatar's state stays as it
  // was.
  if (!avatar || !avatar->currentSeatGameobject) return;
  tryGetInsideTheCar(*avatar->currentSeatGameobject);
}

void characterCarRide::tryGetInsideTheCar(engine::GameObject& seatObject) {
  carSeatIdentifier* seat = seatOf(&seatObject);
  if (!seat) {
    log().warn("Car ride: {} is no car seat", seatObject.name());
    return;
  }
  // Stored before the request goes out, so that the answer finds its seat however quickly it
  // comes.
  seatGameObjectHolder = &seatObject;
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (avatar) {
    if (charController* controller = avatar->charControllerComponent.get()) controller->resetcControlVars();
    avatar->STATE = TarvexCharacter::CHARACTER_TRANSITION_STATE;
  }
  // The countdown is set up before the request is sent. In the opposite order, a grant handled
  // inside that call would have its timer reset overwritten here, and the seated avatar would
  // later be timed out.
  tryingToSitInThisSeat = true;
  requestTimer = timeOutInSeconds;
  log().info("Car ride: asking for {} of {}", seatObject.name(), seat->car() ? seat->car()->name() : "?");
  seat->requestSettingInThisSeat();
}

void characterCarRide::update() {
  if (!seatRequestOverdue(tryingToSitInThisSeat, requestTimer, timeOutInSeconds, device().time().deltaTime())) return;
  // No answer in time: back on foot (a late grant still seats the avatar).
  if (TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device()))
    avatar->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
  // The timeout leaves seatGameObjectHolder alone, and this is what allows a late grant to find
  // its seat in getInsideTheCar.
  log().warn("Car ride: no answer about the seat in {:g} s; back on foot", timeOutInSeconds);
}

void characterCarRide::requestGetInsideCarTimerSwitch(bool reset) {
  switchSeatRequestTimer(reset, tryingToSitInThisSeat, requestTimer, timeOutInSeconds);
}

void characterCarRide::getInsideTheCar() {
  engine::GameObject* seatObject = seatGameObjectHolder.get();
  carSeatIdentifier* seat = seatOf(seatObject);
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  // Leaves before anything has changed, so a grant without a seat or an avatar does not half-seat
  // anyone, and the countdown goes on.
  if (!seat || !avatar) return;
  // The capsule goes off before the avatar is moved into the car, where it would collide with the
  // bodywork; getPlayerOutOfSeat switches it on again.
  if (engine::CharacterController* capsule = avatar->TarvexCharacterController.get()) capsule->setEnabled(false);
  if (driving::playerSpwaned(device())) adjustSmoothFollow();
  engine::GameObject* car = seat->car();
  if (seat->driverSeat) {
    avatar->STATE = TarvexCharacter::CHARACTER_DRIVING_STATE;
    playAtOnce(*avatar, "driving");
    carGameObject = car;
    if (driving::Car_Move* move = seat->carMoveComponent.get()) driving::takeDriverRole(*move);
    // Counter and timer start afresh together: an earlier timer left running would share
    // repeatTimes with the new one and use up its requests.
    repeatTimes = 0;
    cancelInvoke(ownershipTimer_);
    ownershipTimer_ = invokeRepeating([this] { getCarNetworkViewOwnership(); }, 0, kOwnershipPeriod);
  } else {
    avatar->STATE = TarvexCharacter::CHARACTER_PASSENGER_STATE;
    playAtOnce(*avatar, "sitting_idle");
  }
  if (engine::GameObject* anchor = seat->seat.get()) {
    // Parent first, then zero the local pose: the avatar lands exactly on the anchor wherever it
    // stood before, and from then on moves with the car.
    avatar->gameObject().setParent(anchor, false);
    avatar->transform().setLocalPosition(engine::Vec3{0});
    avatar->transform().setLocalRotation(engine::identityQuat());
  }
  avatar->currentSeatGameobject = seatObject;
  avatar->currentSeatGameobjectChild = seat->seat;
  avatar->networkViewIdOfTheSeatCharIsUsing = seat->viewId();
  requestGetInsideCarTimerSwitch(true);
  log().info("Car ride: seated in {} of {} as the {}", seatObject->name(), car ? car->name() : "?",
             seat->driverSeat ? "driver" : "passenger");
}

void characterCarRide::getCarNetworkViewOwnership() {
  // The calls come at 0, 0.3, 0.6, 0.9, 1.2 and 1.5 s; the seventh, at 1.8 s, finds repeatTimes at
  // 6 and only stops the timer.
  if (repeatTimes >= kOwnershipRequests) {
    cancelInvoke(ownershipTimer_);
    ownershipTimer_ = 0;
    return;
  }
  // Counted before the checks, so a turn with no view, no client or no room is used up as well and
  // the timer ends in any case.
  ++repeatTimes;
  carSeatIdentifier* seat = seatOf(seatGameObjectHolder.get());
  realtime::NetworkView* view = seat ? seat->carView() : nullptr;
  realtime::RealtimeClient* client = realtime::RealtimeClient::find(device());
  if (view && client && client->inRoom() && !view->isMine()) view->transferOwnership(client->localPlayer());
}

// Runs for drivers and passengers alike, and leaves the camera as it is when the seat has no
// Car_Move.
void characterCarRide::adjustSmoothFollow() {
  carSeatIdentifier* seat = seatOf(seatGameObjectHolder.get());
  driving::Car_Move* move = seat ? seat->carMoveComponent.get() : nullptr;
  if (driving::SmoothFollowCSharp* camera = driving::SmoothFollowCSharp::instance(device()); camera && move)
    camera->followCar(*move);
}

}  // namespace characters
