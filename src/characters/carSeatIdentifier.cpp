#include "characters/carSeatIdentifier.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/AvatarRespawn.h"
#include "characters/TarvexCharacter.h"
#include "characters/characterCarRide.h"
#include "characters/characterPassengerGUI.h"
#include "driving/Car_Move.h"
#include "driving/SceneReferences.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Settings.h"
#include "engine/physics/Collider.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "screens/ToastNotificationManager.h"
#include "strings/zelvan_strings.h"

namespace characters {

namespace {
constexpr const char* kHintDriverSeat = "hintDriverSeat";

realtime::RealtimeClient* clientOf(engine::Device& device) { return realtime::RealtimeClient::find(device); }
}  // namespace

void carSeatIdentifier::configure(const nlohmann::json& s) {
  engine::Component::configure(s);
  driverSeat = s.value("driverSeat", driverSeat);
  passangerSeat = s.value("passangerSeat", passangerSeat);
  seatPath_ = s.value("seat", seatPath_);
  outsidePath_ = s.value("positionOutside", outsidePath_);
}

void carSeatIdentifier::awake() {
  view_ = getComponent<realtime::NetworkView>();
  seat = gameObject().find(seatPath_);
  positionOutside = gameObject().find(outsidePath_);
  if (!view_) {
    log().error("Car seat {}: no network view beside it; nobody can sit here", gameObject().name());
    return;
  }
  const engine::Ref<carSeatIdentifier> self(this);
  auto handle = [self](void (carSeatIdentifier::*handler)(const realtime::RpcCall&)) {
    return [self, handler](const realtime::RpcCall& call) {
      if (carSeatIdentifier* s = self.get()) (s->*handler)(call);
    };
  };
  view_->registerRpc(kRequestSeat, handle(&carSeatIdentifier::requestSettingInThisSeatRpc));
  view_->registerRpc(kSeatAnswer, handle(&carSeatIdentifier::settingInThisSeatResponse));
  view_->registerRpc(kRequestGetOut, handle(&carSeatIdentifier::requestGettingOutOfThisSeatRpc));
  view_->registerRpc(kGetOutAnswer, handle(&carSeatIdentifier::gettingOutOfThisSeatResponse));
}

void carSeatIdentifier::start() {
  if (engine::GameObject* c = car()) carMoveComponent = c->getComponent<driving::Car_Move>();
  allSeatsInThisCar.clear();
  if (engine::GameObject* parent = gameObject().parent())
    for (size_t i = 0; i < parent->childCount(); ++i)
      if (auto* other = parent->child(i)->getComponent<carSeatIdentifier>())
        allSeatsInThisCar.emplace_back(other);
  // A new car lets nobody in but its owner until the owner gets out and leaves it open.
  if (onCarOwnersDevice()) isThisSeatLocked = true;
}

int32_t carSeatIdentifier::viewId() const { return view_ ? view_->viewId() : 0; }

engine::GameObject* carSeatIdentifier::car() const {
  engine::GameObject* parent = gameObject().parent();
  return parent ? parent->parent() : nullptr;
}

realtime::NetworkView* carSeatIdentifier::carView() const {
  engine::GameObject* c = car();
  return c ? realtime::NetworkView::of(*c) : nullptr;
}

bool carSeatIdentifier::onCarOwnersDevice() const { return view_ && view_->isMine(); }

bool carSeatIdentifier::send(const char* name, int32_t actor, std::vector<realtime::protocol::Value> args) {
  if (!view_ || !clientOf(device()) || actor == 0) {
    log().warn("Car seat {}: '{}' cannot be sent outside a room", gameObject().name(), name);
    return false;
  }
  return view_->call(name, realtime::RpcTarget::Player, actor, std::move(args));
}

// ---- the asking player's device ----------------------------------------------------------------

void carSeatIdentifier::requestSettingInThisSeat() {
  if (!driverSeat && !loopBackRequestdone) {
    for (const auto& ref : allSeatsInThisCar) {
      carSeatIdentifier* driver = ref.get();
      if (!driver || !driver->driverSeat) continue;
      driver->iAmloopingBack = true;
      driver->carSeatWeTryingToSitIn = &gameObject();
      if (TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device()))
        avatar->networkViewIdOfTheSeatCharIsUsing = driver->viewId();
      if (characterCarRide* ride = characterCarRide::instance(device())) ride->tryGetInsideTheCar(driver->gameObject());
      return;
    }
  }
  const int32_t owner = view_ ? view_->ownerActorId() : 0;
  send(kRequestSeat, owner, {});
}

void carSeatIdentifier::requestGettingOutOfThisSeat(bool lockThisSeat) {
  const int32_t owner = view_ ? view_->ownerActorId() : 0;
  send(kRequestGetOut, owner, {realtime::protocol::Value(lockThisSeat)});
}

bool carSeatIdentifier::fromCarOwner(const realtime::RpcCall& call, const char* name) const {
  if (view_ && call.sender.actorId == view_->ownerActorId()) return true;
  log().warn("Car seat {}: '{}' from player {}, who does not own the seat; ignored", gameObject().name(), name,
             call.sender.actorId);
  return false;
}

void carSeatIdentifier::settingInThisSeatResponse(const realtime::RpcCall& call) {
  if (!fromCarOwner(call, kSeatAnswer)) return;
  const bool isSeatOccupied = call.arg(0).asBool(), isSeatLocked = call.arg(1).asBool();
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  characterCarRide* ride = characterCarRide::instance(device());
  // The driver seat refused a passenger routed through it: the passenger's own seat is asked next.
  if ((isSeatOccupied || isSeatLocked) && driverSeat && iAmloopingBack) {
    iAmloopingBack = false;
    const engine::GameObject* from = carSeatWeTryingToSitIn.get();
    for (const auto& ref : allSeatsInThisCar) {
      carSeatIdentifier* s = ref.get();
      if (!s || !from || s->gameObject().name() != from->name()) continue;
      s->loopBackRequestdone = true;
      if (avatar) avatar->networkViewIdOfTheSeatCharIsUsing = s->viewId();
      if (ride) ride->tryGetInsideTheCar(s->gameObject());
      return;
    }
  }
  if (isSeatOccupied || isSeatLocked) {
    const auto& strings = strings::zelvan_strings::of(device());
    screens::ToastNotificationManager::showToastMassege(device(), isSeatOccupied ? strings.seatOccupied
                                                                                   : strings.carIsLocked);
    if (avatar) avatar->STATE = TarvexCharacter::CHARACTER_ON_FOOT_STATE;
    if (ride) ride->requestGetInsideCarTimerSwitch(true);
    return;
  }
  if (driverSeat) device().settings().setInt(kHintDriverSeat, 1);
  if (ride) ride->getInsideTheCar();
  if (const auto* client = clientOf(device())) playerCurrentlySettingInThisSeat = client->localActorId();
}

void carSeatIdentifier::gettingOutOfThisSeatResponse(const realtime::RpcCall& call) {
  if (!fromCarOwner(call, kGetOutAnswer)) return;
  characterPassengerGUI* gui = characterPassengerGUI::instance(device());
  if (call.arg(0).asBool()) {
    if (gui) gui->getPlayerOutOfSeat();
    playerCurrentlySettingInThisSeat = 0;
    for (const auto& ref : allSeatsInThisCar)
      if (carSeatIdentifier* s = ref.get()) {
        s->iAmloopingBack = false;
        s->loopBackRequestdone = false;
        s->carSeatWeTryingToSitIn.reset();
      }
  }
  if (gui) gui->requestGetOutOfCarTimerSwitch(true);
}

// ---- the car owner's device --------------------------------------------------------------------

void carSeatIdentifier::requestSettingInThisSeatRpc(const realtime::RpcCall& call) {
  if (!onCarOwnersDevice()) return;  // only the car owner decides
  const int32_t asker = call.sender.actorId;
  const bool carOwner = view_ && asker == view_->creatorActorId();
  bool isSeatOccupied = false, isSeatLocked = false;
  if (occupied) isSeatOccupied = true;
  else if (!carOwner && isThisSeatLocked) isSeatLocked = true;
  else occupied = true, occuipant = asker;
  // A driver who is not the owner may take the car's view: the grant reaches the room service
  // before the answer reaches the driver, on the same ordered channel. The owner at the wheel
  // withdraws any grant (the owner may always take its own car).
  if (!isSeatOccupied && !isSeatLocked && driverSeat)
    if (realtime::NetworkView* view = carView()) view->allowTakeover(carOwner ? 0 : asker);
  send(kSeatAnswer, asker, {realtime::protocol::Value(isSeatOccupied), realtime::protocol::Value(isSeatLocked)});
}

void carSeatIdentifier::requestGettingOutOfThisSeatRpc(const realtime::RpcCall& call) {
  if (!onCarOwnersDevice()) return;
  const int32_t asker = call.sender.actorId;
  const bool lock = call.arg(0).asBool();
  // Only the one sitting here frees the seat: another player's get-out must not empty it.
  if (occuipant == asker || occuipant == 0) {
    occupied = false;
    occuipant = 0;
  }
  if (view_ && asker == view_->creatorActorId())
    for (const auto& ref : allSeatsInThisCar)
      if (carSeatIdentifier* s = ref.get()) s->isThisSeatLocked = lock;
  // The driver who got out keeps the car's view, but may take it no more.
  if (driverSeat && view_ && asker != view_->creatorActorId())
    if (realtime::NetworkView* view = carView()) view->allowTakeover(0);
  send(kGetOutAnswer, asker, {realtime::protocol::Value(true)});
}

void carSeatIdentifier::fixedUpdate() {
  if (occuipant == 0) return;
  const realtime::RealtimeClient* client = clientOf(device());
  playerexist = client && client->player(occuipant) != nullptr;
  occupied = playerexist;
  // Actor ids are given again to later players: the one who left must not hold the seat.
  if (!playerexist) occuipant = 0;
}

// ---- every device ------------------------------------------------------------------------------

bool carSeatIdentifier::isLocalAvatar(engine::Collider& other) const {
  if (!other.compareTag("character")) return false;
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  return avatar && &avatar->gameObject() == &other.gameObject();
}

void carSeatIdentifier::onTriggerEnter(engine::Collider& other) {
  if (!isLocalAvatar(other)) return;
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (driverSeat && !device().settings().hasKey(kHintDriverSeat))
    screens::ToastNotificationManager::showToastMassege(device(), " ");
  if (avatar->STATE == TarvexCharacter::CHARACTER_ON_FOOT_STATE && nearerThanCurrent(*avatar)) standAt(*avatar);
}

void carSeatIdentifier::onTriggerStay(engine::Collider& other) {
  if (!isLocalAvatar(other)) return;
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  if (avatar->STATE != TarvexCharacter::CHARACTER_ON_FOOT_STATE || !nearerThanCurrent(*avatar)) return;
  standAt(*avatar);
}

bool carSeatIdentifier::nearerThanCurrent(const TarvexCharacter& avatar) const {
  const engine::GameObject* current = avatar.currentSeatGameobject.get();
  if (!current) return true;
  if (current == &gameObject()) return false;
  const auto* other = dynamic_cast<const carSeatIdentifier*>(avatar.carSeatIdentifierRef.get());
  if (!other || !other->positionOutside || !positionOutside) return !other;
  // The doors' triggers overlap between a front and a rear door: the nearer door is the seat.
  const engine::Vec3 at = engine::flat(avatar.transform().position());
  return glm::length(engine::flat(positionOutside->transform().position()) - at) <
         glm::length(engine::flat(other->positionOutside->transform().position()) - at);
}

void carSeatIdentifier::standAt(TarvexCharacter& avatar) {
  avatar.currentSeatGameobject = &gameObject();
  avatar.currentSeatGameobjectChild = seat;
  avatar.networkViewIdOfTheSeatCharIsUsing = viewId();
  avatar.carSeatIdentifierRef = engine::Ref<engine::Component>(this);
}

void carSeatIdentifier::onTriggerExit(engine::Collider& other) {
  if (!isLocalAvatar(other)) return;
  TarvexCharacter* avatar = TarvexCharacter::forLocalPlayer(device());
  // Leaving one door's trigger while standing at another door leaves that seat alone.
  if (avatar->currentSeatGameobject.get() != &gameObject()) return;
  // Seated, the avatar keeps its seat references: getting out clears them.
  if (avatar->STATE == TarvexCharacter::CHARACTER_DRIVING_STATE ||
      avatar->STATE == TarvexCharacter::CHARACTER_PASSENGER_STATE)
    return;
  avatar->currentSeatGameobject.reset();
  avatar->carSeatIdentifierRef.reset();
}

void carSeatIdentifier::onDestroy() {
  // The car's whole tree is marked for destruction now, the avatar on the anchor too, so
  // references into it read as null: the anchor and the avatar are found by the tree itself.
  // On shutdown the whole world goes, the room manager that would put the player back on foot
  // first, so a car gone under the player then is no event of play.
  if (playerCurrentlySettingInThisSeat == 0 || device().shuttingDown()) return;
  engine::GameObject* anchor = nullptr;  // (lookups by name pass over objects marked for destruction)
  for (engine::GameObject* c : gameObject().children())
    if (c->name() == seatPath_) anchor = c;
  engine::GameObject* sitting = anchor ? anchor->child(0) : nullptr;
  TarvexCharacter* avatar = nullptr;
  if (sitting)
    for (const auto& c : sitting->components())
      if (auto* a = dynamic_cast<TarvexCharacter*>(c.get())) avatar = a;
  if (!avatar || !avatar->isLocal()) return;
  const uint8_t state = avatar->STATE;
  if (state != TarvexCharacter::CHARACTER_DRIVING_STATE && state != TarvexCharacter::CHARACTER_PASSENGER_STATE &&
      state != TarvexCharacter::CHARACTER_TRANSITION_STATE)
    return;
  const realtime::RealtimeClient* client = clientOf(device());
  int32_t carOwner = 0;
  for (const auto& c : gameObject().components())
    if (auto* v = dynamic_cast<realtime::NetworkView*>(c.get())) carOwner = v->creatorActorId();
  const bool ownerStayed = client && client->player(carOwner) != nullptr;
  const auto& strings = strings::zelvan_strings::of(device());
  screens::ToastNotificationManager::showToastMassege(device(), ownerStayed ? strings.carOwnerWentToCarShop
                                                                            : strings.carOwnerLeftRoom);
  const engine::Vec3 at = gameObject().transform().position();
  const engine::Quat facing = gameObject().transform().rotation();
  log().info("Car seat {}: the car is gone under the local player; back on foot at ({:.1f}, {:.1f}, {:.1f})",
             gameObject().name(), at.x, at.y, at.z);
  if (AvatarRespawn* respawn = AvatarRespawn::of(device())) respawn->respawnOnFoot(at, facing);
  else log().warn("Car seat {}: nothing puts the player back on foot", gameObject().name());
}

}  // namespace characters
