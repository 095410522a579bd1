// The car's marker on the town map, on a car of the flat driving ground (no room, no town): the
// car carries it from its template, with the local player's arrow; it is left alone while no map
// is shown or no map camera exists, and while the map is shown it keeps a fifteenth of the map's
// half height at every zoom and lies flat, along the car's heading, under a leaning car.
#include <cmath>

#include "CameraFixture.h"
#include "DrivingFixture.h"
#include "driving/TouchCamera.h"
#include "driving/TownWindows.h"
#include "driving/ZelvanCarMapSignal.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace drivingtest {
namespace {

using driving::ZelvanCarMapSignal;

// Degrees folded into -180..180.
float folded(float degrees) { return std::remainder(degrees, 360.f); }

class ZelvanCarMapSignalTest : public DrivingFixture {
 protected:
  void SetUp() override {
    DrivingFixture::SetUp();
    driving::TownWindows::install(*device, windows);
    engine::GameObject* sign = carObject->find("MapSign");
    ASSERT_NE(sign, nullptr) << "the car template carries the map marker";
    marker = sign->getComponent<ZelvanCarMapSignal>();
    ASSERT_NE(marker, nullptr);
    body->setIsKinematic(true);  // the test leans the car and holds it there
  }
  engine::Camera* addMapCamera() {
    engine::GameObject* map = world().createObject("MapCamera");
    map->transform().setPosition({0, 1500, 0});
    map->transform().setEulerAngles({90, 0, 0});
    auto* camera = map->addComponent<engine::Camera>();
    camera->orthographic = true;
    map->addComponent<driving::TouchCamera>();
    return camera;
  }
  engine::Vec3 markerScale() const { return marker->transform().localScale(); }

  std::shared_ptr<cameratest::TownWindowsStandIn> windows = std::make_shared<cameratest::TownWindowsStandIn>();
  ZelvanCarMapSignal* marker = nullptr;
};

TEST_F(ZelvanCarMapSignalTest, ACarWithoutARoomCarriesItsMarkerAndLeavesItAloneWithoutAMap) {
  ASSERT_TRUE(marker->rend && marker->rend->material && marker->rend->material->texture);
  EXPECT_EQ(marker->rend->material->texture->name(), "textures/map/carLocal.png") << "the player's own car";
  const engine::Vec3 asBuilt = markerScale();
  EXPECT_EQ(asBuilt.x, 0) << "nothing to see before the map is shown";

  windows->map = true;  // shown, but this device has no map camera
  steps(3);
  EXPECT_EQ(markerScale(), asBuilt);
  EXPECT_EQ(marker->mapSize(), 0);

  engine::Camera* map = addMapCamera();
  map->orthographicSize = 900;
  windows->map = false;  // a map camera, but the map is closed
  steps(3);
  EXPECT_EQ(markerScale(), asBuilt);
}

TEST_F(ZelvanCarMapSignalTest, UnderTheMapTheMarkerKeepsAFifteenthOfItsHalfHeightAndLiesFlatAlongTheCar) {
  engine::Camera* map = addMapCamera();
  windows->map = true;
  struct Case {
    float size;  ///< the map's half height (m)
    engine::Vec3 lean;  ///< the car's Euler degrees
  };
  for (const Case c : {Case{350, {0, 0, 0}}, {800, {0, 30, 20}}, {900, {-12, 200, 8}}, {3600, {25, -75, -30}}}) {
    SCOPED_TRACE(c.size);
    map->orthographicSize = c.size;
    carObject->transform().setEulerAngles(c.lean);
    steps(2);
    const engine::Vec3 scale = markerScale();
    EXPECT_NEAR(scale.x, c.size / 15, 0.01f);
    EXPECT_NEAR(scale.z, c.size / 15, 0.01f);
    EXPECT_NEAR(scale.y, 0.1f, 1e-4f) << "its thickness is left as built";
    const engine::Vec3 facing = marker->transform().eulerAngles();
    EXPECT_NEAR(folded(facing.x), 0, 0.5f) << "flat";
    EXPECT_NEAR(folded(facing.z), 0, 0.5f) << "flat";
    // The heading is where the car's nose points, seen from above.
    const engine::Vec3 nose = carObject->transform().forward(), arrow = marker->transform().forward();
    const float heading = std::atan2(nose.x, nose.z) * 180 / 3.14159265f;
    EXPECT_NEAR(folded(std::atan2(arrow.x, arrow.z) * 180 / 3.14159265f - heading), 0, 1) << "along the car's heading";
  }
}

}  // namespace
}  // namespace drivingtest
