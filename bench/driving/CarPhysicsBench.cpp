// One physics step of driven cars on the flat driving ground: every car's controller, its four
// wheels' rays, tyres and spins, and Bullet's step, as one frame that holds exactly one step.
// The cars drive circles at full throttle with the wheels turned, so they slide, smoke and stay
// near where they started. The town's meshes come with the town; this ground is flat.
#include <benchmark/benchmark.h>

#include <memory>

#include <spdlog/spdlog.h>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "support/TestSupport.h"

namespace {

struct Cars {
  testsupport::TempDir dir{"brakora-bench"};
  engine::Device device{engine::DeviceOptions{.dataDir = dir.path(), .manualClock = true}};
  std::vector<driving::Car_Move*> cars;

  explicit Cars(int count) {
    device.log().set_level(spdlog::level::warn);
    driving::buildDrivingGround(device, {.dashboard = false});
    for (int i = 0; i < count; ++i) {
      engine::GameObject* car = driving::placeCar(device, "MiaMelodic2017_17", {(i % 5) * 40.0f - 80, 0.05f, (i / 5) * 40.0f - 60});
      cars.push_back(car->getComponent<driving::Car_Move>());
    }
    const float step = device.time().fixedDeltaTime();
    device.step(step);
    for (size_t i = 0; i < cars.size(); ++i) {
      cars[i]->hasLocalDriver = true;
      cars[i]->steerAngle = (i % 2 ? 1.0f : -1.0f) * 12;
    }
    // Up to speed and into the circles before measuring.
    for (int i = 0; i < 400; ++i) {
      for (auto* c : cars) c->GAS_STATE = driving::Car_Move::FLOORING_IT_STATE;
      device.step(step);
    }
  }
};

void BM_PhysicsStepOfDrivenCars(benchmark::State& state) {
  Cars scene(static_cast<int>(state.range(0)));
  const float step = scene.device.time().fixedDeltaTime();
  for (auto _ : state) {
    for (auto* c : scene.cars) c->GAS_STATE = driving::Car_Move::FLOORING_IT_STATE;
    scene.device.step(step);
  }
  int fastest = 0;
  for (auto* c : scene.cars) fastest = std::max(fastest, c->currentSpeed);
  state.counters["cars"] = static_cast<double>(scene.cars.size());
  state.counters["km/h"] = fastest;
}
BENCHMARK(BM_PhysicsStepOfDrivenCars)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
