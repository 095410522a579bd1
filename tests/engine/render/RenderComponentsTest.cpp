// Cameras' projections, particles and trails on a headless device (they simulate without a window).
#include <gtest/gtest.h>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/TextMesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "support/DeviceFixture.h"
#include "support/TestSupport.h"

using namespace engine;

// Gives each test its own device with a 1000 x 500 screen, so the aspect is 2 in the projection
// tests. Tests add objects to the device's world, or build them from JSON, and then run frames by
// hand; time moves only when a test calls run() or step(). The temporary folder is declared before
// the device and so is removed after it.
class RenderComponentsTest : public ::testing::Test {
 protected:
  RenderComponentsTest() {
    DeviceOptions o = testsupport::manualOptions(dir.path());
    // The screen size has to be set before the options are moved into the device.
    o.screen.width = 1000;
    o.screen.height = 500;
    device = std::make_unique<Device>(std::move(o));
  }
  // Angles are in degrees; zero looks along +z with +x on the right. The object belongs to the
  // world, so the returned pointer is good only as long as that object lives.
  Camera* camera(Vec3 at, Vec3 euler) {
    auto* go = device->world().createObject("cam");
    go->transform().setPosition(at);
    go->transform().setEulerAngles(euler);
    return go->addComponent<Camera>();
  }
  testsupport::TempDir dir;
  std::unique_ptr<Device> device;
};

TEST_F(RenderComponentsTest, CamerasProjectWithRightAndUpOnScreen) {
  Camera* cam = camera({0, 0, -10}, {0, 0, 0});
  // The field of view is vertical: at distance 10 the view reaches 10 units up and, with aspect 2,
  // 20 units to the side. A point 5 below the middle is thus half way down the lower half, at 250
  // - 125 = 125 pixels.
  cam->fieldOfView = 90;
  struct Case {
    Vec3 world;
    Vec3 screen;  // pixels from the bottom left, z = distance in front
  };
  const Case cases[] = {
      {{0, 0, 0}, {500, 250, 10}},
      {{10, 0, 0}, {750, 250, 10}},   // 45° to the right: half way to the right edge (aspect 2)
      {{0, 10, 0}, {500, 500, 10}},   // 45° up: the top edge
      {{0, -5, 0}, {500, 125, 10}},
  };
  for (const Case& c : cases) {
    const Vec3 s = cam->worldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-2) << c.world.x << "," << c.world.y;
    EXPECT_NEAR(s.y, c.screen.y, 1e-2) << c.world.x << "," << c.world.y;
    EXPECT_NEAR(s.z, c.screen.z, 1e-3);
    // The round trip works only because z carries the distance; x and y alone would give a ray,
    // not a point.
    const Vec3 back = cam->screenToWorldPoint(s);
    EXPECT_NEAR(glm::distance(back, c.world), 0, 1e-3);
  }
  // The point is 10 units behind the camera. The sign of z is what tells it apart, since x and y
  // can still look like a place on the screen.
  EXPECT_LT(cam->worldToScreenPoint({0, 0, -20}).z, 0) << "behind the camera";

  // Turned to look along +x: what lies at +x is in the middle, +z is then on the left.
  cam->transform().setEulerAngles({0, 90, 0});
  EXPECT_NEAR(cam->worldToViewportPoint({5, 0, -10}).x, 0.5f, 1e-4);
  // The point is 5 ahead and 5 to the left, where half the view is 10 wide, so it lands at about
  // 0.25.
  EXPECT_LT(cam->worldToViewportPoint({5, 0, -5}).x, 0.5f);

  // The middle pixel of the 1000 x 500 screen, so the ray must be the camera's own forward
  // direction.
  const Ray ray = cam->screenPointToRay({500, 250});
  EXPECT_NEAR(glm::dot(ray.direction, Vec3(1, 0, 0)), 1, 1e-4);
}

TEST_F(RenderComponentsTest, OrthographicCamerasShowTheirHalfHeight) {
  Camera* cam = camera({100, 50, 0}, {90, 0, 0});  // looking straight down, like a map camera
  cam->orthographic = true;
  // Half the height in world units, so the view spans 700 from bottom to top and 1400 across,
  // whatever the distance.
  cam->orthographicSize = 350;
  const Vec3 top = cam->worldToViewportPoint({100, 0, 350});
  EXPECT_NEAR(top.y, 1, 1e-4) << "north is up on the map";
  EXPECT_NEAR(cam->worldToViewportPoint({100 + 700, 0, 0}).x, 1, 1e-4) << "aspect 2: 700 units to the side";
  // Depth is also a plain distance in an orthographic view: from the camera at y = 50 down to the
  // ground at 0.
  EXPECT_NEAR(top.z, 50, 1e-3);
}

TEST_F(RenderComponentsTest, ParticlesFollowTheEmissionSwitchAndRunOut) {
  auto* go = device->world().createObject("smoke");
  auto* p = go->addComponent<ParticleSystem>();
  // At 20 per second a frame of 0.02 s is worth only 0.4 of a particle. The fraction must be
  // carried from frame to frame, or nothing would ever be emitted. After 0.3 s that makes 6.
  p->rateOverTime = 20;
  p->startLifetime = 0.5f;
  device->run(0.3f, 0.02f);
  EXPECT_NEAR(p->particleCount(), 6, 1);
  device->run(1.0f, 0.02f);
  EXPECT_NEAR(p->particleCount(), 10, 1) << "steady: rate × lifetime";
  p->stop();
  // The youngest particles are now about 0.2 s old and have 0.3 s left. The next 0.4 s outlasts
  // them all.
  device->run(0.2f, 0.02f);
  EXPECT_GT(p->particleCount(), 0) << "live particles stay after stop";
  device->run(0.4f, 0.02f);
  EXPECT_EQ(p->particleCount(), 0);
  EXPECT_FALSE(p->isEmitting());

  p->play();
  // Switched off before a single frame has passed since play(), so any particle counted later
  // would have come from an inactive object.
  go->setActive(false);
  device->run(0.5f, 0.02f);
  EXPECT_EQ(p->particleCount(), 0) << "an inactive emitter emits nothing";
}

TEST_F(RenderComponentsTest, TheParticleShareOfTheQualitySettingsMakesFewerParticles) {
  auto* p = device->world().createObject("smoke")->addComponent<ParticleSystem>();
  p->rateOverTime = 50;
  p->startLifetime = 1;
  p->maxParticles = 30;
  // Two seconds is twice the lifetime, so the count is steady. Rate times lifetime would give 50,
  // and the limit holds it at 30.
  device->run(2, 0.02f);
  EXPECT_EQ(p->particleCount(), 30) << "full: its most";
  // The share scales both limit and rate: 30 * 0.4 = 12 and 50 * 0.4 = 20 per second. The limit is
  // the smaller here, so it decides. It also applies to a system that is already running, as the
  // older particles die off.
  RenderSystem::of(*device).particleShare = 0.4f;
  device->run(2, 0.02f);
  EXPECT_EQ(p->particleCount(), 12) << "four in ten of its most";
  // The limit becomes 500 * 0.4 = 200, well out of the way, so the reduced rate now shows by
  // itself.
  p->maxParticles = 500;
  device->run(2, 0.02f);
  EXPECT_NEAR(p->particleCount(), 20, 1) << "and four in ten of its rate: 50 × 0.4 × 1 s";
}

TEST_F(RenderComponentsTest, TrailsKeepPointsForTheirTimeAndNoneAtTimeZeroOrLess) {
  auto* go = device->world().createObject("wheel");
  auto* trail = go->addComponent<TrailRenderer>();
  trail->time = 0.5f;
  for (int i = 0; i < 50; ++i) {  // 1 unit per frame for 1 s
    go->transform().setPosition({static_cast<float>(i), 0, 0});
    device->step(0.02f);
  }
  // Half a second is 25 frames of 0.02 s; counting the points at both ends makes 26. The margin of
  // one allows for rounding at the old end.
  EXPECT_NEAR(trail->positionCount(), 26, 1) << "half a second of points";
  trail->time = -1;
  device->step(0.02f);
  EXPECT_EQ(trail->positionCount(), 0);
  // Movement normally adds a point, so the object is moved once more to show that none is added
  // while the time is negative.
  go->transform().setPosition({100, 0, 0});
  device->step(0.02f);
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(RenderComponentsTest, ComponentsReadTheirSettingsFromDescriptionsAndRefuseWrongOnes) {
  // Makes the type names in the JSON known to the scene builder, so it must come before build().
  // Each test that builds from JSON calls it and can therefore run alone.
  registerRenderComponents();
  GameObject* go = device->scenes().build(nlohmann::json::parse(R"({
    "name": "Map Camera", "layer": 9,
    "components": [
      {"type": "Camera", "orthographic": true, "orthographicSize": 900, "cullingMask": [0, 9], "depth": 2,
       "rect": [0.5, 0, 0.5, 1], "clear": "depth", "layerCullDistances": {"9": 2200}},
      {"type": "Light", "lightType": "point", "range": 30, "color": [1, 0.5, 0]},
      {"type": "MeshRenderer", "mesh": "cylinder", "color": [0, 0, 1, 0.5], "lit": false},
      {"type": "TextMesh", "text": "Zelvan", "anchor": "LowerCenter", "alignment": "right"}]
  })"));
  auto* cam = go->getComponent<Camera>();
  EXPECT_TRUE(cam->orthographic);
  // Layers are listed by number and become bits: 0 and 9 give 1 + 512 = 513.
  EXPECT_EQ(cam->cullingMask, (1u << 0) | (1u << 9));
  EXPECT_EQ(cam->clearFlags, ClearFlags::Depth);
  EXPECT_EQ(cam->layerCullDistances[9], 2200);
  EXPECT_EQ(cam->rect.x, 0.5f);
  EXPECT_EQ(go->getComponent<Light>()->type, LightType::Point);
  auto* mesh = go->getComponent<MeshRenderer>();
  // Nothing in the JSON asks for transparency; it follows from the colour's alpha of 0.5.
  EXPECT_TRUE(mesh->material->transparent());
  EXPECT_FALSE(mesh->material->lit);
  EXPECT_EQ(go->getComponent<TextMesh>()->anchor, TextAnchor::LowerCenter);

  // One mistake per description: unknown names for mesh, clear mode, light type and anchor, a
  // layer key that is no number, a rectangle with three values and a texture file that does not
  // exist. Each has to end in a SceneError; a silent default or another exception type fails the
  // test.
  for (const char* bad : {R"({"components": [{"type": "MeshRenderer", "mesh": "teapot"}]})",
                          R"({"components": [{"type": "Camera", "clear": "skybox"}]})",
                          R"({"components": [{"type": "Camera", "layerCullDistances": {"nine": 1}}]})",
                          R"({"components": [{"type": "Camera", "rect": [0, 0, 1]}]})",
                          R"({"components": [{"type": "Light", "lightType": "spot"}]})",
                          R"({"components": [{"type": "TextMesh", "anchor": "Centre"}]})",
                          R"({"components": [{"type": "MeshRenderer", "mesh": "box", "texture": "missing.png"}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(device->scenes().build(nlohmann::json::parse(bad)), SceneError);
  }
}

TEST_F(RenderComponentsTest, AStaticBatchMergesItsStillPartsByLookAndLeavesTheRestApart) {
  registerRenderComponents();
  // A car-like object: two lit parts of different colours and one unlit lamp merge; the paint is
  // kept apart, a switched-off part stays off, and the wheel merges its own parts.
  GameObject* car = device->scenes().build(nlohmann::json::parse(R"({
    "name": "Car", "position": [10, 0, 0],
    "components": [{"type": "StaticBatch", "keep": ["Paint"]}],
    "children": [
      {"name": "Paint", "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 0, 0]}]},
      {"name": "Bumper", "position": [0, 0, 2], "scale": [2, 0.2, 0.2],
       "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.1, 0.1, 0.1]}]},
      {"name": "Roof", "position": [0, 1, 0], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0, 0, 1]}]},
      {"name": "Lamp", "position": [0.5, 0, 2.1], "components": [{"type": "MeshRenderer", "mesh": "box", "color": [1, 1, 0.8], "lit": false}]},
      {"name": "Spare", "active": false, "components": [{"type": "MeshRenderer", "mesh": "box"}]},
      {"name": "Wheel", "position": [1, 0, 1.3], "components": [{"type": "StaticBatch"}],
       "children": [{"name": "Tyre", "components": [{"type": "MeshRenderer", "mesh": "cylinder"}]},
                    {"name": "Rim", "components": [{"type": "MeshRenderer", "mesh": "cylinder", "color": [0.8, 0.8, 0.8]}]}]}
    ]})"));
  // The parts are merged by the time the first frame is over; the batch is looked at only after
  // that.
  device->step(1.0f / 60);
  auto* batch = car->getComponent<StaticBatch>();
  // Bumper, Roof and Lamp. Tyre and Rim are below the car too, but belong to the nearer batch on
  // Wheel and must not be counted twice.
  EXPECT_EQ(batch->mergedParts(), 3);
  EXPECT_EQ(batch->batches(), 2) << "one lit, one unlit";
  EXPECT_TRUE(car->find("Paint")->getComponent<MeshRenderer>()->enabled());
  // A merged part's own renderer is switched off, otherwise it would be drawn a second time on top
  // of the batch.
  EXPECT_FALSE(car->find("Bumper")->getComponent<MeshRenderer>()->enabled());
  EXPECT_TRUE(car->find("Spare")->getComponent<MeshRenderer>()->enabled()) << "left for when it is switched on";
  EXPECT_EQ(car->find("Wheel")->getComponent<StaticBatch>()->mergedParts(), 2);

  // The lit batch holds the bumper and the roof in the car's own space, their colours in the
  // vertices, and draws with the car's transform.
  MeshRenderer* lit = nullptr;
  // Merged meshes hang on new children named "StaticBatch", one for each look. Two of them share
  // that name here, so the material tells which is the lit one.
  for (GameObject* child : car->children())
    if (child->name() == "StaticBatch" && child->getComponent<MeshRenderer>()->material->lit)
      lit = child->getComponent<MeshRenderer>();
  ASSERT_NE(lit, nullptr);
  // White, so that the material does not tint the colours held in the vertices.
  EXPECT_EQ(lit->material->color, (Color{1, 1, 1, 1}));
  auto [lo, hi] = lit->mesh->bounds();
  // The bumper gives x from -1 to 1, the lowest y of -0.1 and the far z of 2.1; the roof gives the
  // top at 1.5 and the near z of -0.5. The car's own x = 10 does not appear, because the mesh is
  // in the car's space.
  EXPECT_NEAR(glm::distance(lo, Vec3(-1, -0.1f, -0.5f)), 0, 1e-4);
  EXPECT_NEAR(glm::distance(hi, Vec3(1, 1.5f, 2.1f)), 0, 1e-4);
  int blue = 0, dark = 0;
  for (const Vertex& v : lit->mesh->vertices) {
    blue += v.color == Vec4(0, 0, 1, 1);
    // Compared with a tolerance because 0.1 has no exact binary form; the roof's zeros and ones
    // can be compared exactly.
    dark += glm::distance(v.color, Vec4(0.1f, 0.1f, 0.1f, 1)) < 1e-4f;
  }
  // A box has 24 vertices, four for each face, so each count stands for exactly one whole part.
  EXPECT_EQ(blue, 24);
  EXPECT_EQ(dark, 24);
  // The middle of the bounds, (0, 0.7, 0.8), moved by the car's x = 10.
  EXPECT_NEAR(glm::distance(lit->drawPosition(), Vec3(10, 0.7f, 0.8f)), 0, 1e-4);
}

TEST_F(RenderComponentsTest, AStaticBatchOfRoundPartsHasACoarserCopyOfTheSameShape) {
  registerRenderComponents();
  GameObject* wheel = device->scenes().build(nlohmann::json::parse(R"({
    "name": "Wheel", "components": [{"type": "StaticBatch"}],
    "children": [{"name": "Tyre", "scale": [0.7, 0.1, 0.7], "components": [{"type": "MeshRenderer", "mesh": "cylinder"}]},
                 {"name": "Nut", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})"));
  GameObject* boxes = device->scenes().build(nlohmann::json::parse(R"({
    "name": "Crate", "components": [{"type": "StaticBatch"}],
    "children": [{"name": "Side", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})"));
  device->step(1.0f / 60);
  const Mesh& merged = *wheel->find("StaticBatch")->getComponent<MeshRenderer>()->mesh;
  ASSERT_TRUE(merged.coarser);
  // Only the cylinder has a simpler form, so the saving comes from the tyre alone while the box's
  // 24 vertices are carried over unchanged.
  EXPECT_LT(merged.coarser->vertices.size(), merged.vertices.size());
  EXPECT_GT(merged.coarser->vertices.size(), 24u) << "the box is in it too";
  auto [lo, hi] = merged.bounds();
  auto [coarseLo, coarseHi] = merged.coarser->bounds();
  // Equal bounds mean the object does not change its size when the drawing switches level.
  EXPECT_NEAR(glm::distance(lo, coarseLo), 0, 1e-4);
  EXPECT_NEAR(glm::distance(hi, coarseHi), 0, 1e-4);
  EXPECT_FALSE(boxes->find("StaticBatch")->getComponent<MeshRenderer>()->mesh->coarser) << "nothing round, no copy";
}

TEST_F(RenderComponentsTest, AStaticBatchIsClosedAtEveryLevelOnlyWhenAllItsPartsAre) {
  registerRenderComponents();
  const struct {
    const char* parts;
    bool closed;
  } cases[] = {
      {R"([{"name": "Tyre", "scale": [0.7, 0.1, 0.7], "components": [{"type": "MeshRenderer", "mesh": "cylinder"}]},
           {"name": "Nut", "scale": [-0.1, 0.1, 0.1], "components": [{"type": "MeshRenderer", "mesh": "box"}]}])",
       true},
      {R"([{"name": "Post", "components": [{"type": "MeshRenderer", "mesh": "box"}]},
           {"name": "Board", "components": [{"type": "MeshRenderer", "mesh": "square"}]}])",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts);
    GameObject* root = device->scenes().build(nlohmann::json::parse(
        std::string(R"({"name": "Batch", "components": [{"type": "StaticBatch"}], "children": )") + c.parts + "}"));
    // Each case builds a new root beside the earlier one, and needs a frame of its own to be
    // merged. The search below starts at that root, so it cannot find the other case's batch.
    device->step(1.0f / 60);
    const Mesh& merged = *root->find("StaticBatch")->getComponent<MeshRenderer>()->mesh;
    // In the first case the nut is mirrored by its negative x scale and must still count as
    // closed. In the second, one open part is enough to make the whole batch open.
    for (int level = 0; level <= 2; ++level) EXPECT_EQ(merged.level(level).closed, c.closed) << "level " << level;
  }
}

TEST_F(RenderComponentsTest, AStaticBatchsCoarsestLevelLeavesOutItsSmallParts) {
  registerRenderComponents();
  // A head: a sphere with two small eyes and a large nose.
  GameObject* head = device->scenes().build(nlohmann::json::parse(R"({
    "name": "Head", "components": [{"type": "StaticBatch"}],
    "children": [{"name": "Skull", "scale": [0.4, 0.4, 0.4], "components": [{"type": "MeshRenderer", "mesh": "sphere"}]},
                 {"name": "EyeL", "position": [-0.06, 0.05, 0.19], "scale": [0.04, 0.03, 0.02],
                  "components": [{"type": "MeshRenderer", "mesh": "box"}]},
                 {"name": "EyeR", "position": [0.06, 0.05, 0.19], "scale": [0.04, 0.03, 0.02],
                  "components": [{"type": "MeshRenderer", "mesh": "box"}]},
                 {"name": "Nose", "position": [0, 0, 0.21], "scale": [0.12, 0.14, 0.1],
                  "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})"));
  device->step(1.0f / 60);
  const Mesh& merged = *head->find("StaticBatch")->getComponent<MeshRenderer>()->mesh;
  const auto skull = Mesh::primitive("sphere");
  const struct {
    int level;
    size_t vertices;
  } cases[] = {
      {0, skull->vertices.size() + 3 * 24},
      {1, skull->level(1).vertices.size() + 3 * 24},
      {2, skull->level(2).vertices.size() + 24},  // the eyes left out, the nose kept
  };
  // The three boxes add 3 * 24 = 72 vertices to the sphere at levels 0 and 1. At level 2 only the
  // nose's 24 remain beside the coarsest sphere.
  for (const auto& c : cases) EXPECT_EQ(merged.level(c.level).vertices.size(), c.vertices) << "level " << c.level;
  auto [lo, hi] = merged.level(2).bounds();
  // The sphere's radius is 0.5 * 0.4 = 0.2, which sets the bottom; the nose reaches 0.21 + 0.05 =
  // 0.26 to the front.
  EXPECT_NEAR(lo.y, -0.2f, 1e-4);
  EXPECT_NEAR(hi.z, 0.26f, 1e-4) << "the nose still stands out of the face";

  // A batch of boxes of one size has no level to drop to.
  GameObject* crate = device->scenes().build(nlohmann::json::parse(R"({
    "name": "Crate", "components": [{"type": "StaticBatch"}],
    "children": [{"name": "A", "components": [{"type": "MeshRenderer", "mesh": "box"}]},
                 {"name": "B", "position": [1, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})"));
  device->step(1.0f / 60);
  // Boxes have no coarser form, and neither of the two is small beside the other, so a second copy
  // would save nothing.
  EXPECT_FALSE(crate->find("StaticBatch")->getComponent<MeshRenderer>()->mesh->coarser);
}

TEST_F(RenderComponentsTest, TheMainCameraIsTheEnabledTaggedOneOnAnActiveObjectOfThisWorld) {
  testsupport::TempDir otherDir;
  Device other(testsupport::manualOptions(otherDir.path()));
  auto tagged = [](Device& d, const char* name) {
    GameObject* go = d.world().createObject(name);
    go->setTag("MainCamera");
    return go->addComponent<Camera>();
  };
  // Made before all the others, so a lookup that mixed the worlds would return this one first.
  tagged(other, "other world's");
  device->world().createObject("untagged")->addComponent<Camera>();
  tagged(*device, "disabled")->setEnabled(false);
  tagged(*device, "inactive")->gameObject().setActive(false);
  // Each camera in this world fails by exactly one condition: no tag, not enabled, or its object
  // not active.
  EXPECT_EQ(Camera::main(device->world()), nullptr);
  Camera* first = tagged(*device, "first");
  Camera* second = tagged(*device, "second");
  EXPECT_EQ(Camera::main(device->world()), first);
  // The object itself stays until the frame ends, so the lookup has to pass over one that is
  // marked for destruction. The check is repeated after the step, when it is really gone.
  destroy(&first->gameObject());
  EXPECT_EQ(Camera::main(device->world()), second) << "a destroyed camera is gone at once";
  device->step(1.0f / 60);
  EXPECT_EQ(Camera::main(device->world()), second);
  EXPECT_EQ(Camera::main(other.world())->gameObject().name(), "other world's");
}

TEST_F(RenderComponentsTest, TheSunAndTheListsOfLightsAndRenderersHoldThisWorldsActiveOnesInTheOrderMade) {
  testsupport::TempDir otherDir;
  Device other(testsupport::manualOptions(otherDir.path()));
  auto light = [](Device& d, const char* name, LightType type) {
    auto* l = d.world().createObject(name)->addComponent<Light>();
    l->type = type;
    return l;
  };
  light(other, "other world's sun", LightType::Directional);
  light(*device, "lamp", LightType::Point);
  light(*device, "disabled sun", LightType::Directional)->setEnabled(false);
  light(*device, "inactive sun", LightType::Directional)->gameObject().setActive(false);
  // Three lights are in this world by now, but one is a point light, one is disabled and one is on
  // an inactive object.
  EXPECT_EQ(Light::sun(device->world()), nullptr);
  Light* first = light(*device, "first sun", LightType::Directional);
  Light* second = light(*device, "second sun", LightType::Directional);
  EXPECT_EQ(Light::sun(device->world()), first);
  // Turns a list of components into their objects' names, so that one comparison checks both
  // members and order; it serves lights and renderers alike.
  auto names = [](const auto& list) {
    std::vector<std::string> out;
    for (const auto* c : list) out.push_back(c->gameObject().name());
    return out;
  };
  // The list is wider than what sun() accepts: a disabled light stays in it and has to be skipped
  // by whoever reads it, while one on an inactive object is taken out.
  EXPECT_EQ(names(Light::all(device->world())),
            (std::vector<std::string>{"lamp", "disabled sun", "first sun", "second sun"}));
  destroy(&first->gameObject());
  EXPECT_EQ(Light::sun(device->world()), second) << "a destroyed light is gone at once";
  device->step(1.0f / 60);
  EXPECT_EQ(Light::sun(device->world()), second);
  EXPECT_EQ(Light::sun(other.world())->gameObject().name(), "other world's sun");

  // A renderer joins when its object first becomes active, in the order it was made.
  GameObject* late = device->world().createObject("late");
  // Switched off before the renderer is added, so the renderer has never been active when the list
  // is first read.
  late->setActive(false);
  late->addComponent<MeshRenderer>();
  device->world().createObject("box")->addComponent<MeshRenderer>();
  other.world().createObject("other world's box")->addComponent<MeshRenderer>();
  EXPECT_EQ(names(Renderer::all(device->world())), (std::vector<std::string>{"box"}));
  late->setActive(true);
  // Although it joined last, it comes before "box", because the order is that of creation and not
  // of activation.
  EXPECT_EQ(names(Renderer::all(device->world())), (std::vector<std::string>{"late", "box"}));
}
