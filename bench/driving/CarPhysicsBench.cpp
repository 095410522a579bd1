// Driven cars on the flat driving ground and in the town (its sand height field, road pieces,
// buildings and triggers):
//   - BM_PhysicsStepOfDrivenCars / BM_PhysicsStepOfDrivenCarsInTown: one physics step as the
//     device runs it, the cars' per-step code (controllers, fuel, dashboard) and the physics (four
//     wheels' rays, tyres and spins per car, then Bullet);
//   - BM_FrameOfDrivenCars / BM_FrameOfDrivenCarsInTown: a whole frame holding that one step,
//     with the per-frame work too (smoke and skid marks, lights). The cars' sounds are left out
//     (see below).
// The cars drive circles, full throttle up to 90 km/h with the wheels turned, so they slide and
// smoke and stay near where they started; in the town they start on the main street and the
// desert highway, 120 m apart.
#include <benchmark/benchmark.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "rooms/RoomComponents.h"
#include "support/TestSupport.h"

namespace {

struct Cars {
  testsupport::TempDir dir{"brakora-bench"};
  engine::Device device{engine::DeviceOptions{.dataDir = dir.path(), .manualClock = true}};
  std::vector<driving::Car_Move*> cars;
  std::vector<engine::Vec3> starts;
  float step = device.time().fixedDeltaTime();

  Cars(int count, bool inTown) {
    device.log().set_level(spdlog::level::warn);
    // In the town the flat ground shrinks to a patch at the map's corner, away from the cars.
    driving::buildDrivingGround(device, {.groundSize = inTown ? 10.0f : 4000.0f, .dashboard = false});
    if (inTown) {
      rooms::registerRoomComponents();
      device.scenes().instantiate("TownMap", {0, 0, 0}, engine::identityQuat());
    }
    for (int i = 0; i < count; ++i) {
      const engine::Vec3 at = inTown ? engine::Vec3{1800 + (i % 10) * 120.0f, 0.05f, i < 10 ? 1420.0f : 700.0f}
                                     : engine::Vec3{(i % 5) * 120.0f - 240, 0.05f, (i / 5) * 120.0f - 180};
      engine::GameObject* car = driving::placeCar(device, "MiaMelodic2017_17", at);
      cars.push_back(car->getComponent<driving::Car_Move>());
      starts.push_back(at);
      // Sound is left out: the audio mixer runs on its own thread and would take its share of
      // the machine during the measurement.
      device.world().destroy(car->find("Sounds"));
    }
    device.step(step);
    for (size_t i = 0; i < cars.size(); ++i) {
      cars[i]->hasLocalDriver = true;
      cars[i]->steerAngle = (i % 2 ? 1.0f : -1.0f) * 20;
    }
    for (int i = 0; i < 400; ++i) {  // up to speed and into the circles
      drive();
      device.step(step);
    }
  }
  void drive() {
    for (auto* c : cars)
      c->GAS_STATE = c->currentSpeed < 90 ? driving::Car_Move::FLOORING_IT_STATE : driving::Car_Move::IDLE_GAS_STATE;
  }
  void report(benchmark::State& state) {
    int fastest = 0;
    float farthest = 0;  // from where it started
    for (size_t i = 0; i < cars.size(); ++i) {
      fastest = std::max(fastest, cars[i]->currentSpeed);
      farthest = std::max(farthest, glm::length(cars[i]->transform().position() - starts[i]));
    }
    state.counters["cars"] = static_cast<double>(cars.size());
    state.counters["km/h"] = fastest;
    state.counters["farthest m"] = farthest;
    int upright = 0;
    for (auto* c : cars) upright += c->transform().up().y > 0.9f;
    state.counters["upright"] = upright;
  }
};

void physicsStep(benchmark::State& state, bool inTown) {
  Cars scene(static_cast<int>(state.range(0)), inTown);
  engine::Physics& physics = engine::Physics::of(scene.device);
  for (auto _ : state) {
    scene.drive();
    scene.device.world().runFixedUpdate();
    physics.physicsStep(scene.device, scene.step);
  }
  scene.report(state);
}
void frame(benchmark::State& state, bool inTown) {
  Cars scene(static_cast<int>(state.range(0)), inTown);
  for (auto _ : state) {
    scene.drive();
    scene.device.step(scene.step);
  }
  scene.report(state);
}

void BM_PhysicsStepOfDrivenCars(benchmark::State& state) { physicsStep(state, false); }
void BM_PhysicsStepOfDrivenCarsInTown(benchmark::State& state) { physicsStep(state, true); }
void BM_FrameOfDrivenCars(benchmark::State& state) { frame(state, false); }
void BM_FrameOfDrivenCarsInTown(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_PhysicsStepOfDrivenCars)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepOfDrivenCarsInTown)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfDrivenCars)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfDrivenCarsInTown)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
