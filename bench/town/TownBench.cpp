// The room logic's hot spots:
//   - BM_SpawnSearchEveryCandidateTaken: the spawn search in the town with a car on each of the
//     40 spots of the join lot, so it runs all 40 sphere queries (the worst case of a room join);
//   - BM_ProfanityFilter: one chat line of 20 words, two of them listed;
//   - BM_RoomSearch: the browser's filter over a list of N rooms with a two-letter search.
#include <benchmark/benchmark.h>

#include <spdlog/spdlog.h>

#include "driving/DrivingGround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "rooms/RoomComponents.h"
#include "rooms/SwearWords.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TestSupport.h"

namespace {

struct Town {
  testsupport::TempDir dir{"brakora-bench"};
  engine::Device device{engine::DeviceOptions{.dataDir = dir.path(), .manualClock = true}};
  rooms::zelvanNetworkManager* manager = nullptr;

  Town() {
    device.log().set_level(spdlog::level::warn);
    driving::registerDrivingContentTypes();
    rooms::registerRoomComponents();
    engine::Physics::of(device);
    device.scenes().instantiate("TownMap", {0, 0, 0}, engine::identityQuat());
    engine::GameObject* camera = device.world().createObject("Main Camera");
    camera->setActive(false);  // the search needs the physics only
    manager = camera->addComponent<rooms::zelvanNetworkManager>();
  }
};

void BM_SpawnSearchEveryCandidateTaken(benchmark::State& state) {
  Town town;
  for (float z = 1411; z >= 1339; z -= 8)
    for (float x = 2770; x <= 2800; x += 10)
      town.device.scenes().instantiate("toyotaHilux1990_2", {x, 0.05f, z}, engine::identityQuat());
  for (auto _ : state) benchmark::DoNotOptimize(town.manager->testNewPoint(0, 0, 2770, 1411, 2800, 1339));
}
BENCHMARK(BM_SpawnSearchEveryCandidateTaken)->Unit(benchmark::kMicrosecond);

void BM_ProfanityFilter(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 20; ++i)
    line += i == 5 || i == 13 ? "\xD8\xAD\xD9\x85\xD8\xA7\xD8\xA7\xD8\xB1 " : "word" + std::to_string(i) + " ";
  for (auto _ : state) benchmark::DoNotOptimize(rooms::SwearWords::profanityFilter(line));
}
BENCHMARK(BM_ProfanityFilter)->Unit(benchmark::kMicrosecond);

void BM_RoomSearch(benchmark::State& state) {
  Town town;
  for (int i = 0; i < state.range(0); ++i)
    town.manager->browser.roomList.push_back({"Zelvan " + std::to_string(i), "Zelvan " + std::to_string(i), i % 7, 7});
  town.manager->browser.searchInputString = "N 1";
  engine::DeviceScope scope(town.device);
  for (auto _ : state) benchmark::DoNotOptimize(town.manager->browser.shownRooms());
}
BENCHMARK(BM_RoomSearch)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
