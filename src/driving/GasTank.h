#pragma once
// A car's fuel tank: one unit lasts one second of pedal use (throttle, brake or reverse; coasting
// uses none). The level is stored per car model on the device under "<car class>GS", shown on the
// driver's dashboard, and streamed to the other players after the car's own values. An empty
// tank does not stop the engine; the body only gets a higher drag.
//
// Content: { "type": "GasTank", "initialDrag": 0.05, "tagMeAsPlayerCarToGetSomeFuelifIsMine":
// "Body" } (a path below the car's root to the collider whose tag the gas station reads).
#include <string>

#include "engine/core/Component.h"
#include "platform/realtime/NetworkView.h"

namespace engine {
class GameObject;
}

namespace driving {

class Car_Move;

class GasTank : public engine::Component, public realtime::NetworkStreamObserver {
  ENGINE_COMPONENT(GasTank)
 public:
  static constexpr int fullGasTankAmount = 840;  ///< units (s of pedal use)

  engine::Ref<Car_Move> carMoveComponent;
  float initialDrag = 0.05f;  ///< body drag with fuel (1/s)
  engine::Ref<engine::GameObject> tagMeAsPlayerCarToGetSomeFuelifIsMine;
  float gasTank = fullGasTankAmount;
  std::string currentlyEquipedCar = "currentlyEquipedCar";  ///< stored-settings key of this model
  float saveTime = 1;  ///< s to the next save

  // Body drag: 1 while braking, 0.3 with less than one unit left, initialDrag otherwise.
  void checkIfPlayerHasNoPetrol();
  // After payment: full tank, drag back, saved.
  void filledTheTank();
  void showFillGazTankPopUp();
  void showFillGazTankPopUpExpress();
  void saveNewPetrolLevel();
  // Loads the level stored under `key` (a new key is stored full); out-of-range values read 0.
  void checkTankByCar(const std::string& key);
  void getPetrolLevelFromPlayerPrefs();

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void onSerializeNetworkView(realtime::NetworkStream& stream, realtime::NetworkView& view) override;
  void configure(const nlohmann::json& settings) override;

 private:
  std::string tagPath_;
};

}  // namespace driving
