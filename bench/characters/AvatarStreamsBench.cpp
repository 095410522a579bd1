// A player's frame in a busy room: a headless phone with the town's map that sees 20 cars and 20
// avatars of other players (owned by four other phones, five cars and five avatars each, the
// cars driving circles and the avatars walking), reading their state streams, following their
// poses and running the avatars' animators. The measured time is that phone's frame alone (1/60
// s of the manual clock, with the physics steps that fall in it), taken while the streams flow;
// the room server and the owners' frames run outside it.
//   - BM_FrameWithRemoteCarsAndAvatars: that frame, with 20 cars and 20 avatars, and with either
//     alone and none (what each costs);
//   - BM_AnimatorAdvance: one avatar's animator advancing a walking frame and writing its pose.
#include <benchmark/benchmark.h>

#include <chrono>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "characters/CharacterComponents.h"
#include "characters/TarvexCharAnimation.h"
#include "characters/TarvexCharacter.h"
#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "engine/animation/Animator.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "rooms/RoomComponents.h"
#include "support/RoomsHarness.h"

namespace {

void registerTypes() {
  driving::registerDrivingContentTypes();
  rooms::registerRoomComponents();
  characters::registerCharacterComponents();
}

void quiet(engine::Device& d) { d.log().set_level(spdlog::level::warn); }

struct BusyRoom {
  realtimetest::RoomsHarness h;
  realtimetest::Phone* viewer = nullptr;
  std::vector<realtimetest::Phone*> owners;

  // `cars` and `avatars` of other players in all (up to 20 each), spread over four phones.
  BusyRoom(int cars, int avatars) {
    registerTypes();
    viewer = &h.addPhone("viewer");
    quiet(*viewer->device);
    engine::Physics::of(*viewer->device);
    viewer->device->scenes().instantiate("TownMap", {0, 0, 0}, engine::identityQuat());
    h.connect(*viewer);
    h.createRoom(*viewer, "Busy", realtime::RoomOptions{.maxPlayers = 8});
    for (int o = 0; o < 4; ++o) {
      realtimetest::Phone& p = h.addPhone("owner" + std::to_string(o));
      quiet(*p.device);
      engine::Physics::of(*p.device);
      driving::buildDrivingGround(*p.device, {.groundSize = 3000, .dashboard = false});
      h.connect(p);
      h.joinRoom(p, "Busy");
      for (int i = 0; i < 5; ++i) {
        const engine::Vec3 at{2800 + o * 40.0f + i * 8.0f - 1000, 0.05f, 1420 - 1000.0f};
        const int n = o * 5 + i;
        if (n < avatars) {
          engine::GameObject* avatar =
              p.rt().instantiate("AlKingCharacter", at + engine::Vec3{-3, 0, 0}, engine::identityQuat());
          auto* c = avatar->getComponent<characters::TarvexCharacter>();
          c->setMovement(false, true, false);
          c->setAnimatorSpeed(1);
        }
        if (n >= cars) continue;
        engine::GameObject* car = p.rt().instantiate("MiaMelodic2017_17", at, engine::identityQuat());
        auto* move = car->getComponent<driving::Car_Move>();
        move->hasLocalDriver = true;
        if (auto* body = car->getComponent<engine::Rigidbody>()) body->setIsKinematic(false);
        move->GAS_STATE = driving::Car_Move::FLOORING_IT_STATE;
        move->steerAngle = 20;
      }
      owners.push_back(&p);
    }
    h.stepFor(100);  // the objects arrive and settle
  }
};

void BM_FrameWithRemoteCarsAndAvatars(benchmark::State& state) {
  BusyRoom room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  engine::Device& viewer = *room.viewer->device;
  size_t cars = viewer.world().findObjectsOfType<driving::Car_Move>().size();
  size_t avatars = viewer.world().findObjectsOfType<characters::TarvexCharacter>().size();
  for (auto _ : state) {
    room.h.server().poll(0);
    for (auto* o : room.owners) o->device->step(1.0f / 60);
    const auto start = std::chrono::steady_clock::now();
    viewer.step(1.0f / 60);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["remoteCars"] = static_cast<double>(cars);
  state.counters["remoteAvatars"] = static_cast<double>(avatars);
}
BENCHMARK(BM_FrameWithRemoteCarsAndAvatars)
    ->ArgNames({"cars", "avatars"})
    ->Args({20, 20})
    ->Args({20, 0})
    ->Args({0, 20})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(5);

void BM_AnimatorAdvance(benchmark::State& state) {
  registerTypes();
  testsupport::TempDir dir{"brakora-bench"};
  engine::Device device{engine::DeviceOptions{.dataDir = dir.path(), .manualClock = true}};
  quiet(device);
  engine::Physics::of(device);
  engine::GameObject* avatar = device.scenes().instantiate("AlKingCharacter", {0, 0, 0}, engine::identityQuat());
  auto* animator = avatar->getComponent<engine::Animator>();
  device.step(1.0f / 60);
  animator->setInteger("speed", 1);
  for (auto _ : state) animator->advance(1.0f / 60);
}
BENCHMARK(BM_AnimatorAdvance)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
