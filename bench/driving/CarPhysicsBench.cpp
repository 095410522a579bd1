// Driven cars on the flat driving ground (the town's meshes come with the town):
//   - BM_PhysicsStepOfDrivenCars: one physics step as the device runs it, the cars' per-step
//     code (controllers, fuel, dashboard) and the physics (four wheels' rays, tyres and spins per
//     car, then Bullet);
//   - BM_FrameOfDrivenCars: a whole frame holding that one step, with the per-frame work too
//     (smoke and skid marks, lights). The cars' sounds are left out (see below).
// The cars drive circles, full throttle up to 90 km/h with the wheels turned, so they slide and
// smoke and stay near where they started.
#include <benchmark/benchmark.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "support/TestSupport.h"

namespace {

struct Cars {
  testsupport::TempDir dir{"brakora-bench"};
  engine::Device device{engine::DeviceOptions{.dataDir = dir.path(), .manualClock = true}};
  std::vector<driving::Car_Move*> cars;
  float step = device.time().fixedDeltaTime();

  explicit Cars(int count) {
    device.log().set_level(spdlog::level::warn);
    driving::buildDrivingGround(device, {.groundSize = 4000, .dashboard = false});
    for (int i = 0; i < count; ++i) {
      engine::GameObject* car =
          driving::placeCar(device, "MiaMelodic2017_17", {(i % 5) * 120.0f - 240, 0.05f, (i / 5) * 120.0f - 180});
      cars.push_back(car->getComponent<driving::Car_Move>());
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
    float farthest = 0;
    for (auto* c : cars) {
      fastest = std::max(fastest, c->currentSpeed);
      farthest = std::max(farthest, glm::length(c->transform().position()));
    }
    state.counters["cars"] = static_cast<double>(cars.size());
    state.counters["km/h"] = fastest;
    state.counters["farthest m"] = farthest;
    int upright = 0;
    for (auto* c : cars) upright += c->transform().up().y > 0.9f;
    state.counters["upright"] = upright;
  }
};

void BM_PhysicsStepOfDrivenCars(benchmark::State& state) {
  Cars scene(static_cast<int>(state.range(0)));
  engine::Physics& physics = engine::Physics::of(scene.device);
  for (auto _ : state) {
    scene.drive();
    scene.device.world().runFixedUpdate();
    physics.physicsStep(scene.device, scene.step);
  }
  scene.report(state);
}
BENCHMARK(BM_PhysicsStepOfDrivenCars)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_FrameOfDrivenCars(benchmark::State& state) {
  Cars scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.drive();
    scene.device.step(scene.step);
  }
  scene.report(state);
}
BENCHMARK(BM_FrameOfDrivenCars)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
