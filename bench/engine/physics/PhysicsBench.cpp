// Costs of the physics on a town-sized scene: 200 static boxes (ground tiles, kerbs and walls)
// and 20 moving bodies kept in motion, as in a room with a few cars driving about.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <spdlog/spdlog.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestSupport.h"

namespace {

using engine::Vec3;

struct Scene {
  testsupport::TempDir dir{"brakora-bench"};
  engine::Device device{engine::DeviceOptions{.dataDir = dir.path(), .manualClock = true}};
  engine::Physics& physics = engine::Physics::of(device);
  std::vector<engine::Rigidbody*> bodies;

  Scene() {
    device.log().set_level(spdlog::level::warn);
    // 14 x 14 ground tiles of 10 m and four walls: 200 static boxes.
    for (int x = 0; x < 14; ++x)
      for (int z = 0; z < 14; ++z) staticBox({x * 10.0f - 65, -0.5f, z * 10.0f - 65}, {10, 1, 10});
    staticBox({-70, 2, 0}, {1, 4, 140});
    staticBox({70, 2, 0}, {1, 4, 140});
    staticBox({0, 2, -70}, {140, 4, 1});
    staticBox({0, 2, 70}, {140, 4, 1});
    // 20 bodies: car-sized boxes and balls, spread over the middle.
    for (int i = 0; i < 20; ++i) {
      engine::GameObject* go = device.world().createObject("Body");
      go->transform().setPosition({std::cos(i * 0.314f) * 20, 1 + (i % 3), std::sin(i * 0.314f) * 20});
      if (i % 2 == 0) go->addComponent<engine::BoxCollider>()->setSize({1.8f, 1.2f, 4.2f});
      else go->addComponent<engine::SphereCollider>()->setRadius(0.6f);
      auto* body = go->addComponent<engine::Rigidbody>();
      body->setMass(i % 2 == 0 ? 1200 : 50);
      bodies.push_back(body);
    }
    for (int i = 0; i < 100; ++i) step(0.02f);  // settled on the ground, still moving
  }

  // Pushes every body round the centre and inwards, so they keep driving and meeting.
  void drive() {
    for (engine::Rigidbody* b : bodies) {
      const Vec3 p = b->position();
      const Vec3 round = glm::normalize(Vec3(-p.z, 0, p.x) + Vec3(0.001f, 0, 0));
      b->addForce(round * 8.0f - Vec3(p.x, 0, p.z) * 0.05f, engine::ForceMode::Acceleration);
    }
  }
  void step(float dt) {
    drive();
    physics.physicsStep(device, dt);
  }

  void staticBox(const Vec3& at, const Vec3& size) {
    engine::GameObject* go = device.world().createObject("Static");
    go->transform().setPosition(at);
    go->addComponent<engine::BoxCollider>()->setSize(size);
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.step(0.02f);
  int awake = 0;
  for (auto* b : scene.bodies) awake += b->isSleeping() ? 0 : 1;
  state.counters["awakeBodies"] = awake;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_RaycastDown(benchmark::State& state) {
  Scene scene;
  float x = -60;
  for (auto _ : state) {
    auto hit = scene.physics.raycast({x, 5, 3}, {0, -1, 0}, 10);
    benchmark::DoNotOptimize(hit);
    x = x > 60 ? -60 : x + 0.37f;
  }
}
BENCHMARK(BM_RaycastDown)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere(benchmark::State& state) {
  Scene scene;
  float x = -60;
  for (auto _ : state) {
    auto found = scene.physics.overlapSphere({x, 2, 0}, 3);
    benchmark::DoNotOptimize(found);
    x = x > 60 ? -60 : x + 0.37f;
  }
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

void BM_CharacterSimpleMove(benchmark::State& state) {
  Scene scene;
  engine::GameObject* go = scene.device.world().createObject("Avatar");
  go->transform().setPosition({0, 0, -40});
  auto* cc = go->addComponent<engine::CharacterController>();
  cc->setHeight(1.8f);
  cc->setRadius(0.3f);
  cc->setCenter({0, 0.9f, 0});
  scene.device.step(1.0f / 60);  // frames of 1/60 s from here on
  float heading = 0;
  for (auto _ : state) {
    heading += 0.01f;  // walking in a wide circle over the tiles
    cc->simpleMove(Vec3(std::cos(heading), 0, std::sin(heading)) * 3.0f);
  }
  state.counters["grounded"] = cc->isGrounded();
}
BENCHMARK(BM_CharacterSimpleMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
