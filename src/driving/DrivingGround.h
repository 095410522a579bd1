#pragma once
// A flat driving ground: what the driving code needs around a car until the town exists, for
// tests, benchmarks, screenshots and the drive bot. It holds a large flat road, the "Main Camera"
// object with the drift manager (and, for a window, a camera that chases the car and a sun), the
// driving dashboard, the product registry, and cars made from their templates (the client's
// "DrivingGround" scene adds the shop's buy pop-up, for the tank's fill button). The ground
// stands in for a spawned player (its screens::TownState says so unless the room manager
// installed its own) and the record's equipped car is the first car placed.
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Device;
class GameObject;
}  // namespace engine

namespace driving {

class Car_Move;
class guiTouchesManager;
class PlayerDriftManager;

struct DrivingGroundOptions {
  float groundSize = 2000;     ///< m, a square centred on the origin, its top at y = 0
  std::string groundTag = "Road";
  bool dashboard = true;       ///< the driving controls and the drift labels
  bool scenery = false;        ///< a chase camera, a sun, a checked floor (for a window)
};

struct DrivingGround {
  engine::GameObject* mainCamera = nullptr;
  PlayerDriftManager* driftManager = nullptr;
  guiTouchesManager* controls = nullptr;
  engine::GameObject* ground = nullptr;
};

// Registers every component type the ground and the car templates use.
void registerDrivingContentTypes();

DrivingGround buildDrivingGround(engine::Device& device, const DrivingGroundOptions& options = {});

// A car from its template (named after its car class) at a pose; the first car placed becomes
// the record's equipped car.
engine::GameObject* placeCar(engine::Device& device, const std::string& carClass, const engine::Vec3& position,
                             const engine::Quat& rotation = engine::identityQuat());

// The driver seat's part of getting in: the local player drives `car` with the scene's controls.
// The car's network view stays where it is: the seat asks the room service for it.
void takeDriverRole(Car_Move& car);

}  // namespace driving
