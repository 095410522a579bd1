// The other cameras with the manual clock and injected touches: the map camera's pan, zoom and
// bounds, the shops' orbit camera, the camera switch, the camera utilities and the spare chase
// camera.
#include <nlohmann/json.hpp>

#include "CameraFixture.h"
#include "driving/CameraUtilities.h"
#include "driving/SwitchCamera.h"
#include "driving/TouchCamera.h"
#include "driving/ZelvanSmoothFollow.h"
#include "driving/lookAround.h"
#include "engine/core/World.h"
#include "engine/gui/Text.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"

namespace cameratest {
namespace {

using engine::Vec2;

class CameraControlsTest : public CameraFixture {
 protected:
  // The base goes first, as it creates the cameras and the avatar that the cases use.
  void SetUp() override {
    CameraFixture::SetUp();
    engine::Input::of(*device);
  }
  engine::Input& input() { return engine::Input::of(*device); }
  // A finger from `from` to `to` over a few frames, then lifted.
  void drag(int finger, Vec2 from, Vec2 to, int steps = 4) {
    // A frame runs after the touch and after each move, so the camera sees separate steps: 100 px
    // in 4 steps arrive as 25 px a frame.
    input().touchDown(finger, from);
    frames(1);
    for (int i = 1; i <= steps; ++i) {
      input().touchMove(finger, from + (to - from) * (static_cast<float>(i) / steps));
      frames(1);
    }
    input().touchUp(finger);
    // The lift is seen before the next drag, which may use the same finger number.
    frames(2);
  }
  // Looks straight down on the town. With a size of 1200 and a screen 720 px high, a pixel is 1200
  // / 720 × 2 = 3.33 m.
  engine::GameObject* mapCamera() {
    engine::GameObject* map = world().createObject("MapCamera");
    map->transform().setPositionAndRotation({3000, 1500, 2400}, engine::fromEuler({90, 0, 0}));
    auto* c = map->addComponent<engine::Camera>();
    c->orthographic = true;
    c->orthographicSize = 1200;
    map->addComponent<driving::TouchCamera>();
    return map;
  }
};

TEST_F(CameraControlsTest, TheMapCameraPansUnderOneFingerOnlyWhileTheMapIsShownAndStaysOverTheTown) {
  engine::GameObject* map = mapCamera();
  windows->map = false;
  drag(1, {640, 360}, {740, 360});
  EXPECT_NEAR(map->transform().position().x, 3000, 1e-3f) << "the map is not shown";
  windows->map = true;
  drag(1, {640, 360}, {740, 360});
  // (old − new) × size / pixel height × 2 in the camera's plane: 100 px to the right is 333 m west.
  EXPECT_NEAR(map->transform().position().x, 3000 - 100 * 1200.0f / 720 * 2, 0.5f);
  EXPECT_NEAR(map->transform().position().z, 2400, 1e-3f);
  // The start of the touch decides: it begins 40 px from the left edge, so the pan is ignored
  // although the finger moves well into the screen.
  drag(1, {40, 360}, {240, 360});
  EXPECT_NEAR(map->transform().position().x, 3000 - 100 * 1200.0f / 720 * 2, 0.5f) << "from the screen's edge: ignored";
  // Dragged far: the camera stops at the town's edges.
  for (int i = 0; i < 8; ++i) drag(1, {300, 300}, {900, 500});
  // The comparison is exact because the position is clamped. Each drag asks for 2000 m in x and
  // about 667 m in z, so eight of them go far past both edges.
  EXPECT_EQ(map->transform().position().x, 0.0f);
  EXPECT_EQ(map->transform().position().z, 0.0f);
  for (int i = 0; i < 12; ++i) drag(1, {900, 500}, {300, 200});
  EXPECT_EQ(map->transform().position().x, driving::TouchCamera::kMaxX);
  EXPECT_EQ(map->transform().position().z, driving::TouchCamera::kMaxZ);
}

TEST_F(CameraControlsTest, TwoFingersZoomTheMapAboutTheirMidpointBetweenItsLimits) {
  engine::GameObject* map = mapCamera();
  windows->map = true;
  auto* camera = map->getComponent<engine::Camera>();
  // Both fingers move in the same frame and by the same amount, so their midpoint stays at x 640
  // and only the gap changes.
  auto pinch = [&](float fromGap, float toGap) {
    input().touchDown(1, {640 - fromGap / 2, 360});
    input().touchDown(2, {640 + fromGap / 2, 360});
    frames(1);
    input().touchMove(1, {640 - toGap / 2, 360});
    input().touchMove(2, {640 + toGap / 2, 360});
    frames(1);
    input().touchUp(1);
    input().touchUp(2);
    frames(2);
  };
  pinch(200, 300);
  // The size scales by the old gap over the new one: 1200 × 200 / 300 = 800.
  EXPECT_NEAR(camera->orthographicSize, 800, 0.5f);
  EXPECT_NEAR(map->transform().position().x, 3000, 0.5f) << "about the middle of the screen: no pan";
  // Each pinch would divide the size by 4, so five of them are bound to reach the lower limit; the
  // next loop does the same upwards.
  for (int i = 0; i < 5; ++i) pinch(100, 400);
  EXPECT_EQ(camera->orthographicSize, driving::TouchCamera::kMinSize);
  for (int i = 0; i < 5; ++i) pinch(400, 100);
  EXPECT_EQ(camera->orthographicSize, driving::TouchCamera::kMaxSize);
}

TEST_F(CameraControlsTest, TheOrbitCameraTurnsAboutItsPivotOrItselfByThreeTenthsOfADegreeAPixel) {
  // The car showroom's: about a pivot at the turntable.
  engine::GameObject* table = world().createObject("Turntable");
  table->transform().setPosition({10, 0, 10});
  engine::GameObject* showroom = world().createObject("CarShopCamera");
  showroom->transform().setPosition({10, 2, 4});
  auto* orbit = showroom->addComponent<driving::lookAround>();
  orbit->isThisCarShopCamera = true;
  orbit->pivotPoint = table;
  // The pivot object is there only after the component has run a frame.
  frames(1);
  ASSERT_TRUE(orbit->pivot);
  drag(1, {400, 100}, {500, 100});
  // 100 px at 0.3 degrees a pixel.
  EXPECT_NEAR(orbit->pivot->transform().eulerAngles().y, 30, 0.01f);
  const Vec3 p = showroom->transform().position();
  // The camera began at z 4 with the table at z 10. The height is left out of the distance, as the
  // turn is about the vertical axis.
  EXPECT_NEAR(glm::length(Vec3{p.x - 10, 0, p.z - 10}), 6, 1e-3f) << "still 6 m from the turntable";

  // The clothes shop's: itself, and only from its touch area.
  orbit->setEnabled(false);
  engine::GameObject* shop = world().createObject("ClothesShopCamera");
  shop->addComponent<driving::lookAround>();
  frames(1);
  drag(1, {640, 100}, {700, 100});
  EXPECT_NEAR(engine::deltaAngle(shop->transform().eulerAngles().y, 0), 0, 1e-3f) << "below the touch area";
  drag(1, {640, 400}, {600, 400});
  // 40 px to the left is -12 degrees, which may read back as 348; deltaAngle makes the two equal.
  EXPECT_NEAR(engine::deltaAngle(shop->transform().eulerAngles().y, -12), 0, 0.01f);
}

TEST_F(CameraControlsTest, TheSwitchGoesBetweenTheMainAndTheInternalCameraAndAFrameWithoutCamerasGetsTheMainBack) {
  engine::GameObject* internal = world().createObject("playerCamera", avatarObject);
  auto* inside = internal->addComponent<engine::Camera>();
  auto* label = world().createObject("playerCamOnViewName")->addComponent<engine::Text>();
  // Filled in beforehand, so the empty text after the switch shows that the label was cleared.
  label->text = "Main Camera";
  auto* sw = avatarObject->addComponent<driving::SwitchCamera>();
  sw->internalCamera = inside;
  frames(1);
  sw->switchGuiEvent();
  EXPECT_TRUE(inside->enabled());
  EXPECT_FALSE(camera->enabled());
  EXPECT_EQ(label->text, "");
  sw->switchGuiEvent();
  EXPECT_TRUE(camera->enabled());
  EXPECT_FALSE(inside->enabled());
  // With both cameras off nothing would be drawn; one frame is enough for the component to turn
  // the main one on again.
  inside->setEnabled(false);
  camera->setEnabled(false);
  frames(1);
  EXPECT_TRUE(camera->enabled());
}

TEST_F(CameraControlsTest, TheMapIsDrawnWithoutTheSunAndLayerNineOnlyNearby) {
  auto* sun = world().createObject("Directional light")->addComponent<engine::Light>();
  engine::GameObject* map = mapCamera();
  map->addComponent<driving::DisableLightInIfThisCamIsOn>();
  map->addComponent<driving::DontDrawFar>();
  frames(1);
  auto* c = map->getComponent<engine::Camera>();
  // The two hooks are called by hand in the order a render calls them. The sun is off only between
  // them, so other cameras still draw with it.
  c->onPreCull.invoke(*c);
  EXPECT_FALSE(sun->enabled());
  c->onPostRender.invoke(*c);
  EXPECT_TRUE(sun->enabled());
  EXPECT_EQ(c->layerCullDistances[9], 2200);
  EXPECT_EQ(c->layerCullDistances[0], 0);
}

TEST_F(CameraControlsTest, TheChaseCameraComesInFrontOfAWallBehindTheCar) {
  engine::GameObject* car = world().createObject("Car");
  car->transform().setPosition({0, 1, 0});
  auto* body = car->addComponent<engine::Rigidbody>();
  body->setUseGravity(false);
  auto* chase = cameraObject->addComponent<driving::CarCamera>();
  // Both components sit on the same object and would fight over its position.
  follow->setEnabled(false);
  chase->target = body;
  for (int i = 0; i < 60; ++i) {
    // The speed is set again on each frame, so the car holds 20 m/s and the camera can settle.
    body->setVelocity({0, 0, 20});
    frames(1);
  }
  const Vec3 lookPoint = car->transform().position() + Vec3{0, 4, 0};
  // 20 / 70 is 0.286, which gives a distance of about 7.21 m and a field of view of about 59.9
  // degrees.
  const float behind = engine::lerp(7.5f, 6.5f, 20.0f / 70);
  EXPECT_NEAR(glm::length(cameraObject->transform().position() - lookPoint), behind, 0.05f);
  EXPECT_NEAR(camera->fieldOfView, engine::lerp(55.0f, 72.0f, 20.0f / 70), 0.01f);
  // A wall 3 m behind the look point: the camera stands at its face.
  wall("Wall", car->transform().position() + Vec3{0, 4, -3.5f}, {10, 10, 1});
  body->setVelocity({0, 0, 20});
  // The car drives on 0.33 m a frame while the wall stays, so the 3 m hold only roughly.
  frames(2);
  EXPECT_NEAR(cameraObject->transform().position().z, car->transform().position().z - 3, 0.45f);
}

}  // namespace
}  // namespace cameratest
