// The town drawn in a real window (a virtual display of its own, Mesa's software renderer) at
// 1280 x 720, with 20 cars of every body class and 20 avatars standing about on the main street:
//   - BM_TownFrame: one whole frame (physics steps, components, drawing, the swap), with the
//     draw calls of the frame as a counter;
//   - BM_TownFrameNoShadows: the same with the sun's shadows switched off.
// `bench_town_frame --shots DIR` writes the views a player judges the town by instead (the
// street, a car close up with its wheels turned, a drift with smoke and skid marks, the gas
// station, the showroom) and exits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "support/XvfbDisplay.h"
#include "characters/CharacterComponents.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/DrivingGround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SkyDome.h"
#include "rooms/RoomComponents.h"
#include "shop/ShopComponents.h"
#include "support/TestSupport.h"
#include "tools/town/CarGenerator.h"

namespace {

constexpr float kStreetZ = 1420;  // MainStreet's middle line

struct TownView {
  testdisplay::XvfbDisplay display;
  testsupport::TempDir dir{"brakora-bench"};
  std::unique_ptr<engine::Device> device;
  engine::RenderSystem* render = nullptr;
  engine::GameObject* camera = nullptr;
  std::vector<engine::GameObject*> cars;

  bool open(std::string& error) {
    if (!display.ok()) {
      error = "no virtual display: " + display.error();
      return false;
    }
    testdisplay::keepGraphicsLibrariesLoaded();
    display.use();
    engine::DeviceOptions o;
    o.dataDir = dir.path();
    o.headless = false;
    o.manualClock = true;
    o.screen.width = 1280;
    o.screen.height = 720;
    device = std::make_unique<engine::Device>(std::move(o));
    device->log().set_level(spdlog::level::warn);
    render = &engine::RenderSystem::of(*device);
    if (!render->hasWindow()) {
      error = "no window on " + display.name();
      return false;
    }
    // The driving ground brings the product registry and the drift manager on "Main Camera"
    // (its own small floor lies far from the town); the town root's camera and sun join them.
    rooms::registerRoomComponents();
    characters::registerCharacterComponents();  // the avatars' animator and limbs
    shop::registerShopComponents();  // the map's shop and showroom triggers
    const driving::DrivingGround ground =
        driving::buildDrivingGround(*device, {.groundSize = 100, .groundTag = "Terrain", .dashboard = false});
    engine::World& world = device->world();
    device->scenes().instantiate("TownMap", {0, 0, 0}, engine::identityQuat());
    camera = ground.mainCamera;
    camera->setTag("MainCamera");
    auto* cam = camera->addComponent<engine::Camera>();
    cam->farClipPlane = 2500;
    cam->backgroundColor = {0.56f, 0.74f, 0.92f, 1};
    engine::GameObject* sun = world.createObject("Directional light");
    sun->transform().setEulerAngles({50, -30, 0});
    auto* light = sun->addComponent<engine::Light>();
    light->color = {1, 0.96f, 0.88f, 1};
    world.createObject("Sky")->addComponent<engine::SkyDome>();

    // 20 cars of every class: the player's own in the eastbound lane ahead, the others parked
    // along both sides of the street.
    const auto& list = tools::CarGenerator::cars();
    cars.push_back(driving::placeCar(*device, "AudiR8V10GT2011_16", {3000, 0.05f, kStreetZ},
                                     engine::angleAxis(90.0f, engine::axis::up)));
    for (int i = 0; i < 19; ++i) {
      const auto& car = list[(i * 7) % list.size()];
      const float x = 2860 + 9.0f * (i % 10);
      const float z = i < 10 ? kStreetZ - 3.5f : kStreetZ + 3.5f;
      const engine::Quat heading = engine::angleAxis(i < 10 ? 90.0f : -90.0f, engine::axis::up);
      cars.push_back(driving::placeCar(*device, car.name, {x, 0.05f, z}, heading));
    }
    for (int i = 0; i < 20; ++i) {
      const float x = 2862 + 4.5f * i;
      const float z = kStreetZ + (i % 2 ? -8.5f : 8.5f);
      engine::GameObject* avatar =
          device->scenes().instantiate("AlKingCharacter", {x, 0.05f, z}, engine::angleAxis(i * 40.0f, engine::axis::up));
      // Dressed as the room dresses a player: the wardrobe hidden but for a T-shirt, jeans and shoes.
      for (engine::GameObject* item : avatar->find("Wardrobe")->children())
        item->setActive(item->name() == "tshirt_2" || item->name() == "jeans_1" || item->name() == "sportShoes_1");
    }
    for (int i = 0; i < 30; ++i) step();  // the cars settle on their wheels
    return true;
  }

  void step() { device->step(1.0f / 60); }

  void look(engine::Vec3 from, engine::Vec3 at) {
    camera->transform().setPosition(from);
    camera->transform().lookAt(at);
  }

  void shot(const std::filesystem::path& file) {
    render->setCaptureFrames(true);
    step();
    std::string error;
    if (!render->saveLastFrame(file, &error)) spdlog::error("{}: {}", file.string(), error);
    render->setCaptureFrames(false);
  }
};

// The street as a player walking up it sees it.
void lookDownTheStreet(TownView& v) { v.look({2850, 1.7f, kStreetZ - 1}, {2900, 1.2f, kStreetZ + 1}); }

void writeShots(const std::filesystem::path& dir) {
  TownView v;
  std::string error;
  if (!v.open(error)) {
    spdlog::error("{}", error);
    return;
  }
  std::filesystem::create_directories(dir);
  lookDownTheStreet(v);
  v.shot(dir / "street.png");

  // A car close up, its front wheels turned.
  engine::GameObject* own = v.cars[0];
  auto* car = own->getComponent<driving::Car_Move>();
  driving::takeDriverRole(*car);
  car->steerAngle = 25;
  for (int i = 0; i < 30; ++i) v.step();
  const engine::Vec3 at = own->transform().position();
  v.look(at + own->transform().forward() * 4.5f + own->transform().right() * 3.0f + engine::Vec3{0, 1.3f, 0},
         at + engine::Vec3{0, 0.5f, 0});
  v.shot(dir / "car-close-up.png");

  // A drift: the drive bot throws the car into a slide down the street; the chase camera looks
  // on from behind and to the side a second into the slide.
  car->steerAngle = 0;
  auto* bot = v.device->world().createObject("Bot")->addComponent<driving::DriveBot>();
  int sliding = 0;
  for (int i = 0; i < 60 * 60 && sliding < 50; ++i) {
    v.step();
    sliding = bot->phase() == driving::DriveBot::Phase::Hold ? sliding + 1 : 0;
  }
  const engine::Vec3 p = own->transform().position();
  const engine::Vec3 heading = glm::normalize(own->getComponent<driving::Car_Move>()->carRigidbody->velocity());
  v.look(p - heading * 9.0f + engine::Vec3{0, 3.5f, 0} + glm::cross(heading, engine::axis::up) * 4.0f, p);
  v.shot(dir / "drift.png");
  bot->gameObject().setActive(false);

  v.look({2962, 1.8f, 1468}, {2978, 2.5f, 1497});
  v.shot(dir / "gas-station.png");
  v.look({3112, 1.8f, 1604}, {3123, 3.5f, 1635});
  v.shot(dir / "showroom.png");
}

void frame(benchmark::State& state, bool shadows) {
  TownView v;
  std::string error;
  if (!v.open(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  v.render->shadows = shadows;
  lookDownTheStreet(v);
  v.step();
  for (auto _ : state) v.step();
  state.counters["draw_calls"] = v.render->drawCallsLastFrame();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TownFrame(benchmark::State& state) { frame(state, true); }
BENCHMARK(BM_TownFrame)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_TownFrameNoShadows(benchmark::State& state) { frame(state, false); }
BENCHMARK(BM_TownFrameNoShadows)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--shots") == 0) {
      writeShots(argv[i + 1]);
      return 0;
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
