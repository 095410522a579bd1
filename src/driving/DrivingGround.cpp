/*
 * Builds a flat ground to drive on without the town, and puts a car and its driver on it.
 * buildDrivingGround() registers the content types first, then creates the collider, the product
 * registry, the camera object and the drift manager, with scenery and dashboard as options.
 * placeCar() then spawns a car, and takeDriverRole() frees its body and hands it to the controls
 * and the follow camera where those exist. The ground's own camera finds its target through the
 * guiTouchesManager, so it moves only when there is a dashboard with a car attached.
 */
#include "driving/DrivingGround.h"

#include <spdlog/spdlog.h>

#include "catalog/TarvexProducts.h"
#include "driving/Car_Move.h"
#include "driving/DrivingComponents.h"
#include "driving/PlayerAccount.h"
#include "driving/PlayerDriftManager.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/TownFlags.h"
#include "driving/guiTouchesManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Text.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "platform/realtime/RealtimeClient.h"
#include "screens/TownState.h"

namespace driving {

namespace {

// Follows the driven car from behind and above, turning with its heading (the town's follow
// camera replaces it there).
class DrivingGroundCamera : public engine::Component {
  ENGINE_COMPONENT(DrivingGroundCamera)
 public:
  float distance = 7.5f, height = 2.8f, yawRate = 2.5f;  ///< m, m, 1/s
  void lateUpdate() override {
    guiTouchesManager* controls = guiTouchesManager::instance(device());
    Car_Move* car = controls ? controls->carMove.get() : nullptr;
    // With no controls or no attached car the camera keeps its last pose, and first_ stays set
    // until a car appears.
    if (!car) return;
    const engine::Transform& target = car->transform();
    const float dt = device().time().deltaTime();
    const float wanted = target.eulerAngles().y;
    // The first frame snaps to the car's heading instead of swinging round from 0. After that each
    // frame closes yawRate * dt of the gap: at 0.02 s that is 5 %, so a gap of 40 degrees shrinks
    // by 2.
    yaw_ = first_ ? wanted : engine::lerpAngle(yaw_, wanted, yawRate * dt);
    first_ = false;
    const engine::Vec3 back = engine::angleAxis(yaw_, engine::axis::up) * engine::axis::forward;
    // Only the yaw is smoothed. The position is taken straight from the car, so the distance stays
    // the same at any speed while the view lags in turns.
    transform().setPosition(target.position() - back * distance + engine::Vec3(0, height, 0));
    // Aiming 0.8 m above the car's origin from 2.8 m up and 7.5 m back tilts the view down by
    // about 15 degrees.
    transform().lookAt(target.position() + engine::Vec3(0, 0.8f, 0));
  }

 private:
  float yaw_ = 0;
  bool first_ = true;
};

// The town's state on the ground: the player is spawned, and there is no room service, room or
// full-screen window.
class SpawnedOnTheGround : public screens::TownState {
 public:
  bool roomServiceConnectedAndReady() const override { return false; }
  bool inRoom() const override { return false; }
  bool playerSpwaned() const override { return true; }
  bool iSThereAWindowOnAfullScreenMode() const override { return false; }
  int32_t gameMode() const override { return 2; }
};

engine::GameObject* checkedFloor(engine::World& world, float size) {
  engine::Bitmap checks(128, 128);
  // Squares of 16 pixels make 8 checks along the 128-pixel side, which is how a 100 m tile gets
  // checks of 12.5 m.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      checks.setPixel(x, y, ((x / 16 + y / 16) % 2) ? engine::Color::rgb(92, 96, 100) : engine::Color::rgb(70, 73, 77));
  auto texture = std::make_shared<engine::Texture>(std::move(checks), "ground-checks");
  auto material = engine::Material::make(engine::Color{1, 1, 1, 1}, "ground");
  material->texture = texture;
  engine::GameObject* floor = world.createObject("Floor");
  const float tile = 100;  // m: a check is 12.5 m, so speed reads on screen
  // The visible floor stops at 1200 m, or 12 x 12 tiles, however large the collider is. The count
  // rounds down, so 550 m gives 5 tiles a side, and anything under 200 m still gets one.
  const int n = std::max(1, static_cast<int>(std::min(size, 1200.0f) / tile));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      engine::GameObject* t = world.createObject("Tile", floor);
      // Centres the tiles on the origin: with n = 12 their centres run from -550 to 550. The
      // millimetre of height keeps the floor just above the collider's surface at y = 0.
      t->transform().setPosition({(i - n / 2.0f + 0.5f) * tile, 0.001f, (j - n / 2.0f + 0.5f) * tile});
      t->transform().setLocalScale({tile / 10, 1, tile / 10});
      auto* r = t->addComponent<engine::MeshRenderer>();
      r->mesh = engine::Mesh::plane();
      r->material = material;
    }
  return floor;
}

// A flat square of `size` metres at y = 0, in 100 m cells.
std::shared_ptr<const engine::TriangleMesh> groundGrid(float size) {
  // The cell count rounds down and the cells stretch to fill the size exactly: 250 m becomes 2
  // cells of 125 m, not 100 m ones. Below 200 m there is a single cell.
  const int n = std::max(1, static_cast<int>(size / 100));
  const float cell = size / n, start = -size / 2;
  std::vector<engine::Vec3> vertices;
  std::vector<uint32_t> indices;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) vertices.push_back({start + i * cell, 0, start + j * cell});
  // Vertices are stored with j running fastest, n + 1 to a row, so this must match the loop above.
  // With n = 2, at(1, 2) is 1 * 3 + 2 = 5.
  auto at = [n](int i, int j) { return static_cast<uint32_t>(i * (n + 1) + j); };
  // Each cell becomes two triangles that share the diagonal from (i, j + 1) to (i + 1, j). Both
  // are wound the same way, first towards +z and then +x, so keep the vertex order when changing
  // this.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (uint32_t v : {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)})
        indices.push_back(v);
  return std::make_shared<engine::TriangleMesh>(std::move(vertices), std::move(indices));
}

}  // namespace

void registerDrivingContentTypes() {
  engine::registerRenderComponents();
  engine::registerGuiComponents();
  engine::registerAudioComponents();
  engine::Physics::registerComponentTypes();
  realtime::registerRealtimeComponents();
  registerDrivingComponents();
  // Registered here and not in registerDrivingComponents() because the class is local to this
  // file.
  engine::ComponentTypes::add<DrivingGroundCamera>();
}

DrivingGround buildDrivingGround(engine::Device& device, const DrivingGroundOptions& options) {
  registerDrivingContentTypes();
  engine::Physics::of(device);
  if (options.dashboard) engine::GuiSystem::of(device);  // pointer events for the controls
  engine::World& world = device.world();
  DrivingGround g;

  // A triangle grid rather than one huge box: rays against a box kilometres wide lose their way
  // (the convex ray test is iterative), rays against triangles are exact.
  g.ground = world.createObject("Ground");
  g.ground->setTag(options.groundTag);
  g.ground->addComponent<engine::MeshCollider>()->setMesh(groundGrid(options.groundSize));

  // A registry that the device already has is kept.
  if (!catalog::TarvexProducts::instance(device))
    world.createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();

  // Created without scenery too, since the drift manager is attached to it in both branches below;
  // only scenery turns it into a real camera.
  g.mainCamera = world.createObject(PlayerDriftManager::kSceneObjectName);
  if (options.scenery) {
    g.mainCamera->setTag("MainCamera");
    auto* camera = g.mainCamera->addComponent<engine::Camera>();
    camera->backgroundColor = engine::Color::rgb(132, 176, 214);
    camera->farClipPlane = 1500;
    g.mainCamera->addComponent<DrivingGroundCamera>();
    engine::GameObject* sun = world.createObject("Directional light");
    sun->transform().setEulerAngles({50, 30, 0});
    sun->addComponent<engine::Light>()->color = engine::Color::rgb(255, 246, 230);
    checkedFloor(world, options.groundSize);
  }
  if (options.dashboard) {
    engine::GameObject* dashboard = device.scenes().build(nlohmann::json{{"template", "DrivingDashboard"}});
    g.controls = dashboard->getComponent<guiTouchesManager>();
    g.driftManager = g.mainCamera->addComponent<PlayerDriftManager>();
    // The template must hold DriftPanel/Multiplier and DriftPanel/Score, each with a Text, because
    // the lookups are dereferenced directly.
    g.driftManager->driftDistanceMultipler =
        engine::Ref<engine::Text>(dashboard->find("DriftPanel/Multiplier")->getComponent<engine::Text>());
    g.driftManager->driftMultiplayerTransform = &g.driftManager->driftDistanceMultipler->transform();
    g.driftManager->driftDistance =
        engine::Ref<engine::Text>(dashboard->find("DriftPanel/Score")->getComponent<engine::Text>());
  } else {
    g.driftManager = g.mainCamera->addComponent<PlayerDriftManager>();
  }
  // The ground stands in for a spawned player (the room manager tells it in the town).
  if (!screens::TownState::of(device)) screens::TownState::install(device, std::make_shared<SpawnedOnTheGround>());
  return g;
}

engine::GameObject* placeCar(engine::Device& device, const std::string& carClass, const engine::Vec3& position,
                             const engine::Quat& rotation) {
  account::UserInformation& record = playerRecord(device);
  // Fills the record only when nothing is equipped, with the registry's products of this class; an
  // existing choice is left alone.
  if (record.equipedProducts.empty())
    if (auto* registry = catalog::TarvexProducts::instance(device))
      for (const auto& p : registry->list)
        if (p->className() == carClass) record.equipedProducts.push_back(p);
  realtime::RealtimeClient* client = realtime::RealtimeClient::find(device);
  // In a room the realtime client creates the car; otherwise the scene system creates it on this
  // device alone.
  if (client && client->inRoom()) return client->instantiate(carClass, position, rotation);
  return device.scenes().instantiate(carClass, position, rotation);
}

void takeDriverRole(Car_Move& car) {
  car.hasLocalDriver = true;
  // Prefers the body the rear right wheel is attached to and falls back to carRigidbody when there
  // is no such wheel. Forces do not move a kinematic body, so the car could not drive before this.
  if (engine::Rigidbody* body = car.RR_wheel ? car.RR_wheel->attachedRigidbody() : car.carRigidbody.get())
    body->setIsKinematic(false);
  car.currentDistance = 0;
  if (guiTouchesManager* controls = guiTouchesManager::instance(car.device())) controls->setCarGameObject(&car.gameObject());
  // The follow camera is optional, and it takes the car only once the player counts as spawned.
  if (SmoothFollowCSharp* camera = SmoothFollowCSharp::instance(car.device()); camera && playerSpwaned(car.device()))
    camera->followCar(car);
}

}  // namespace driving
