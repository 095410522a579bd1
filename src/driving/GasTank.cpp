/*
 * Keeps a car's fuel level. start() picks the storage key and loads the level on the owner's
 * device; fixedUpdate then burns fuel, saves it, sets the body's drag and retags the collider. The
 * network callback passes the level between players. awake() must come first, since the owner
 * checks go through the car reference it sets.
 */
#include "driving/GasTank.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "catalog/TarvexProductClasses.h"
#include "driving/Car_Move.h"
#include "driving/FillGasTank.h"
#include "driving/FuelPayment.h"
#include "driving/PlayerAccount.h"
#include "driving/SceneReferences.h"
#include "driving/TownFlags.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

namespace driving {

namespace {
constexpr float kEmptyDrag = 0.3f;   ///< 1/s, a tank with less than one unit
constexpr float kBrakingDrag = 1.0f; ///< 1/s while braking
}  // namespace

void GasTank::configure(const nlohmann::json& s) {
  initialDrag = s.value("initialDrag", initialDrag);
  tagPath_ = s.value("tagMeAsPlayerCarToGetSomeFuelifIsMine", tagPath_);
}

void GasTank::awake() {
  carMoveComponent = engine::Ref<Car_Move>(getComponent<Car_Move>());
  tagMeAsPlayerCarToGetSomeFuelifIsMine =
      engine::Ref<engine::GameObject>(objectAt(*this, tagPath_, "tagMeAsPlayerCarToGetSomeFuelifIsMine"));
}

void GasTank::start() {
  Car_Move* car = carMoveComponent.get();
  if (!car || !car->isOwner()) return;
  // The stored level belongs to the equipped car's model: its class name + "GS".
  for (const auto& p : playerRecord(device()).equipedProducts)
    if (p && p->parentClassName() == catalog::allCars_1::classInfo().name) {
      // The key has to be set before the load below. The first equipped product whose parent class
      // is allCars_1 decides it; with no match the default key stays in use.
      currentlyEquipedCar = std::string(p->className()) + "GS";
      break;
    }
  getPetrolLevelFromPlayerPrefs();
  checkIfPlayerHasNoPetrol();
}

void GasTank::checkTankByCar(const std::string& key) {
  engine::Settings& settings = device().settings();
  if (settings.hasKey(key)) {
    const float stored = settings.getFloat(key, 0);
    // A stored 840 is kept, while 900, -5 or NaN all load as an empty tank.
    gasTank = (stored > fullGasTankAmount || stored < 0 || !std::isfinite(stored)) ? 0.0f : stored;
    return;
  }
  settings.setFloat(key, fullGasTankAmount);
  settings.save();
  gasTank = fullGasTankAmount;
}

void GasTank::getPetrolLevelFromPlayerPrefs() {
  if (carMoveComponent && carMoveComponent->isOwner()) checkTankByCar(currentlyEquipedCar);
}

void GasTank::saveNewPetrolLevel() {
  if (!carMoveComponent || !carMoveComponent->isOwner()) return;
  device().settings().setFloat(currentlyEquipedCar, gasTank);
  device().settings().save();
}

void GasTank::checkIfPlayerHasNoPetrol() {
  Car_Move* car = carMoveComponent.get();
  if (!car || !car->isOwner()) return;
  engine::Rigidbody* body = car->carRigidbody.get();
  if (!body) return;
  // Braking is tested first, so a braking car with an empty tank gets a drag of 1, not 0.3.
  if (car->GAS_STATE == Car_Move::BRAKING_STATE)
    body->setDrag(kBrakingDrag);
  else if (gasTank < 1)
    body->setDrag(kEmptyDrag);
  else
    body->setDrag(initialDrag);
}

void GasTank::filledTheTank() {
  if (!carMoveComponent || !carMoveComponent->isOwner()) return;
  gasTank = fullGasTankAmount;
  // Lifts the empty-tank drag at once; if the car is braking, the next fixedUpdate puts the
  // braking drag back.
  if (engine::Rigidbody* body = carMoveComponent->carRigidbody.get()) body->setDrag(initialDrag);
  saveNewPetrolLevel();
}

void GasTank::showFillGazTankPopUp() {
  if (FuelPayment* popUp = FuelPayment::find(world()))
    popUp->showFillTankPopUp(*this, false);
  else
    log().warn("No buy pop-up in the scene to fill the tank");
}

void GasTank::showFillGazTankPopUpExpress() {
  if (FuelPayment* popUp = FuelPayment::find(world()))
    popUp->showFillTankPopUp(*this, true);
  else
    log().warn("No buy pop-up in the scene to fill the tank");
}

void GasTank::fixedUpdate() {
  Car_Move* car = carMoveComponent.get();
  if (!car) return;
  const float step = device().time().deltaTime();
  if (car->isOwner() && playerSpwaned(device())) {
    if (gasTank > 0 && car->GAS_STATE != Car_Move::IDLE_GAS_STATE) {
      // The last step can end just below zero, as 0.01 - 0.02 = -0.01. The check above then stops
      // the burn, and a stored negative level loads as 0.
      gasTank -= step;
      saveTime -= step;
      // The timer runs only while fuel burns, so saves come about once per second of pedal use.
      // Without a local driver it stays below zero, and the first burning step with one saves at
      // once.
      if (saveTime < 0 && car->hasLocalDriver) {
        saveNewPetrolLevel();
        saveTime = 1;
      }
    }
    checkIfPlayerHasNoPetrol();
  }
  // Tags hold still while the flag is set, because FillGasTank clears it only when a collider
  // tagged "playercar" leaves. Retagging a car whose driver got out inside the station would leave
  // the flag set.
  if (!FillGasTank::isInsideGasStation(device()))
    if (engine::GameObject* tagged = tagMeAsPlayerCarToGetSomeFuelifIsMine.get())
      tagged->setTag(car->hasLocalDriver ? "playercar" : "iamacar");
}

void GasTank::onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView&) {
  if (stream.isWriting()) {
    stream.writeFloat(gasTank);
    return;
  }
  const float level = stream.readFloat();
  // The value is read before it is checked, so the stream stays in step even when a non-finite
  // level is dropped and the old one kept.
  if (std::isfinite(level)) gasTank = level;
}

}  // namespace driving
