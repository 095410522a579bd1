// The town's small presentation parts on the manual clock: the name over an avatar turns to the
// camera and keeps its size on the screen up to 50 m (slower while riding), then stays at 5; a
// label that follows a target stays on the screen when clamped, even for a target behind the
// camera; the hazard lights blink every second from half a second in; the layout chooser shows
// the copy of a panel made for the screen's shape and changes it when the window does.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "screens/ExlightFlicker.h"
#include "screens/ObjectLabel.h"
#include "screens/ScreenComponents.h"
#include "screens/TarvexAspectRatioDetector.h"
#include "screens/TarvexBillboard.h"
#include "support/DeviceFixture.h"

namespace {

using screens::TarvexBillboard;

class TownLabelsTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  static constexpr float kFrame = 0.02f;

  TownLabelsTest() {
    engine::registerRenderComponents();
    screens::registerScreenComponents();
    engine::GameObject* eye = world().createObject("Main Camera");
    eye->setTag("MainCamera");
    camera = eye->addComponent<engine::Camera>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) device->step(kFrame);
  }
  engine::Camera* camera = nullptr;
};

// An avatar whose riding flag the test sets, as the avatar's network controller would.
struct Rider : engine::Component, screens::AvatarRiding {
  ENGINE_COMPONENT(Rider)
  bool riding = false;
  bool drivingOrPassenger() const override { return riding; }
};

TEST_F(TownLabelsTest, TheNameOverAnAvatarFacesTheCameraAndGrowsWithTheDistanceUpTo50m) {
  engine::GameObject* avatar = world().createObject("AlKingCharacter");
  Rider* rider = avatar->addComponent<Rider>();
  engine::GameObject* name = world().createObject("Username", avatar);
  name->addComponent<engine::TextMesh>()->text = "alice";
  auto* board = name->addComponent<TarvexBillboard>();

  struct Case {
    float distance;
    bool riding;
    float scale;  ///< after enough frames
  };
  for (const Case c : {Case{20, false, 2}, {49, false, 4.9f}, {10, true, 1}, {60, false, 5}, {200, true, 5}}) {
    SCOPED_TRACE(c.distance);
    rider->riding = c.riding;
    avatar->transform().setPosition({0, 0, c.distance});
    name->transform().setLocalPosition({0, 0, 0});
    frames(120);
    EXPECT_NEAR(board->distanceBetweenCamAndPlayerUsername, c.distance, 1e-3f);
    EXPECT_NEAR(board->scaleValue, c.scale, 0.01f);
    EXPECT_NEAR(name->transform().localScale().x, c.scale, 0.01f);
    EXPECT_NEAR(name->transform().localScale().y, c.scale, 0.01f);
    EXPECT_FLOAT_EQ(name->transform().localScale().z, 1);
  }
  // Within 150 m the text's +z (the way a reader looks) runs from the camera to it; beyond, it
  // is left as it was.
  avatar->transform().setPosition({30, 0, 40});
  frames(1);
  const engine::Vec3 along = glm::normalize(engine::Vec3{30, 0, 40});
  EXPECT_GT(glm::dot(name->transform().forward(), along), 0.999f);
  avatar->transform().setPosition({-300, 0, 0});
  frames(1);
  EXPECT_GT(glm::dot(name->transform().forward(), along), 0.999f) << "too far to turn";
}

TEST_F(TownLabelsTest, TheNamesScaleStepsTowardATenthOfTheDistanceSlowerWhileRiding) {
  struct Case {
    float from, distance;
    bool riding;
    float next;
  };
  for (const Case c : {Case{1, 20, false, 1.4f}, {1, 20, true, 1.1f}, {4.9f, 49, false, 4.9f}, {1, 50, false, 5},
                       {4.9f, 49.99f, true, 4.9f + (4.999f - 4.9f) * 0.1f}}) {
    EXPECT_NEAR(TarvexBillboard::nextScale(c.from, c.distance, c.riding), c.next, 1e-4f) << c.from << " at " << c.distance;
  }
}

TEST_F(TownLabelsTest, AClampedLabelStaysOnTheScreenEvenForATargetBehindTheCamera) {
  camera->transform().setPosition({0, 0, 0});
  struct Case {
    engine::Vec3 target;
    bool clamp;
    float minX, maxX, minY, maxY;
  };
  const float b = 0.05f;
  for (const Case c : {Case{{0, -1, 10}, false, 0.49f, 0.51f, 0.49f, 0.51f},  // offset lifts it to the middle
                       {{500, 0, 10}, false, 1.5f, 1e9f, -1e9f, 1e9f},      // far right: off the screen
                       {{500, 0, 10}, true, 1 - b, 1 - b, 0, 1},            // clamped to the border
                       {{-500, -500, 10}, true, b, b, b, b},
                       {{0, 0, -10}, true, b, 1 - b, b, 1 - b}}) {  // behind: brought in front
    const engine::Vec3 v = screens::ObjectLabel::viewportPosition(*camera, c.target, {0, 1, 0}, c.clamp, b);
    EXPECT_GE(v.x, c.minX - 1e-4f);
    EXPECT_LE(v.x, c.maxX + 1e-4f);
    EXPECT_GE(v.y, c.minY - 1e-4f);
    EXPECT_LE(v.y, c.maxY + 1e-4f);
    if (c.clamp) {
      EXPECT_GE(v.z, 1 - 1e-4f) << "in front of the camera";
    }
  }
}

TEST_F(TownLabelsTest, TheHazardLightsBlinkEverySecondFromHalfASecondIn) {
  nlohmann::json description = {
      {"name", "RoadWorks"},
      {"components", {{{"type", "ExlightFlicker"}, {"constructionHazerdsLight", {"Lamp1", "Lamp2"}}}}},
      {"children",
       {{{"name", "Lamp1"},
         {"components", {{{"type", "Light"}, {"lightType", "point"}}, {{"type", "MeshRenderer"}, {"mesh", "box"}}}}},
        {{"name", "Lamp2"}, {"components", {{{"type", "Light"}, {"lightType", "point"}}}}}}}};
  engine::GameObject* works = device->scenes().build(description);
  auto* flicker = works->getComponent<screens::ExlightFlicker>();
  ASSERT_EQ(flicker->constructionHazerdsLight.size(), 2u);
  engine::Light* lamp = works->find("Lamp1")->getComponent<engine::Light>();
  auto* glass = works->find("Lamp1")->getComponent<engine::MeshRenderer>();
  // (time, on): off at 0.5 s, on at 1.5 s, off at 2.5 s; the glass goes with the light.
  struct Case {
    float at;
    bool on;
  };
  float now = 0;
  for (const Case c : {Case{0.4f, true}, {0.6f, false}, {1.4f, false}, {1.6f, true}, {2.4f, true}, {2.6f, false}}) {
    while (now < c.at) {
      device->step(0.05f);
      now += 0.05f;
    }
    EXPECT_EQ(lamp->enabled(), c.on) << "at " << c.at << " s";
    EXPECT_EQ(glass->enabled(), c.on) << "at " << c.at << " s";
    EXPECT_EQ(works->find("Lamp2")->getComponent<engine::Light>()->enabled(), c.on);
  }
}

TEST_F(TownLabelsTest, TheLayoutChooserShowsTheCopyMadeForTheScreensShapeAndFollowsTheWindow) {
  using D = screens::TarvexAspectRatioDetector;
  struct Case {
    float w, h, refW, refH;
    bool fits;
  };
  for (const Case c : {Case{1280, 720, 1280, 720, true}, {1280, 720, 1024, 768, false}, {1024, 768, 1024, 768, true},
                       {1024, 768, 1280, 720, false}, {2340, 1080, 1280, 720, true}, {1590, 1000, 1024, 768, true},
                       {1600, 1000, 1024, 768, false}})
    EXPECT_EQ(D::fits(c.w, c.h, {c.refW, c.refH}), c.fits) << c.w << "x" << c.h << " for " << c.refW << "x" << c.refH;

  device->setScreen({1280, 720});
  engine::GameObject* phone = world().createObject("Phone");
  engine::GameObject* phoneButtons = world().createObject("Buttons", phone);
  phone->addComponent<D>()->reference = {1280, 720};
  engine::GameObject* tablet = world().createObject("Tablet");
  engine::GameObject* tabletButtons = world().createObject("Buttons", tablet);
  tablet->addComponent<D>()->reference = {1024, 768};
  frames(1);
  EXPECT_TRUE(phoneButtons->activeInHierarchy());
  EXPECT_FALSE(tabletButtons->activeInHierarchy());
  device->setScreen({800, 600});  // the window made narrower
  frames(1);
  EXPECT_FALSE(phoneButtons->activeInHierarchy());
  EXPECT_TRUE(tabletButtons->activeInHierarchy());
}

}  // namespace
