// What a player sees on a window (Xvfb), through the town's follow camera: the avatar walking down
// the main street, the drive bot's car drifting, and the camp tent from the inside. The pictures
// are written to BRAKORA_SCREENSHOT_DIR when it is set, to look at them. Without a virtual display
// the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>

#include "characters/TarvexCharacter.h"
#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/TarvexJoystick.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownWindowFixture.h"

namespace {

using engine::Vec3;
using townsupport::TownPhone;

struct Count {
  int n = 0;
  double x = 0, y = 0;  ///< the matching pixels' centre (pixels from the top left)
};

// Pixels of a region (top-left origin) within `tolerance` of a colour (0..1 channels).
Count near(const engine::Bitmap& b, int x0, int y0, int x1, int y1, engine::Color c, int tolerance) {
  Count out;
  for (int y = std::max(0, y0); y < std::min(b.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(b.width, x1); ++x) {
      const auto p = b.pixel(x, y);
      if (std::abs(p[0] - c.r * 255) <= tolerance && std::abs(p[1] - c.g * 255) <= tolerance &&
          std::abs(p[2] - c.b * 255) <= tolerance) {
        ++out.n;
        out.x += x;
        out.y += y;
      }
    }
  if (out.n) out.x /= out.n, out.y /= out.n;
  return out;
}

class AvatarScreenshotTest : public townsupport::TownWindowFixture {
 protected:
  void SetUp() override {
    TownWindowFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    h.enterTown(*alice, 2);
    ASSERT_TRUE(h.untilSpawned({alice}, 180)) << "a window's frames are slow on a loaded machine";
    avatar = characters::TarvexCharacter::forLocalPlayer(alice->device());
    ASSERT_NE(avatar, nullptr);
  }
  engine::Camera& camera() { return *alice->manager().mainCamera; }
  // Where a point of the world is on the picture (pixels from the top left).
  engine::Vec2 onPicture(const Vec3& at) {
    const Vec3 s = camera().worldToScreenPoint(at);
    return {s.x, static_cast<float>(kHeight) - s.y};
  }
  void place(const Vec3& at, float yaw) {
    avatar->transform().setPositionAndRotation(at, engine::angleAxis(yaw, engine::axis::up));
    h.stepFor(4);
  }
  void push(float x, float y) {
    auto* stick = alice->device().world().findObjectOfType<driving::TarvexJoystick>();
    engine::Input::of(alice->device())
        .touchDown(3, {stick->horizontalRectCenterPoint + x * stick->rectangleWidthDividedByTwo,
                       stick->verticalRectCenterPoint + y * stick->rectangleHeightDividedByTwo});
  }

  characters::TarvexCharacter* avatar = nullptr;
};

TEST_F(AvatarScreenshotTest, OnFootTheCameraFollowsTheAvatarDownTheStreetAndLooksOutOfItsEyesInTheTent) {
  place({2700, 0.05f, 1420}, 90);  // on the main street, facing east
  push(0, 0.5f);
  h.stepFor(40);  // 2 s of walking
  ASSERT_EQ(avatar->getComponent<engine::Animator>()->getCurrentAnimatorStateInfo(0).tagHash,
            characters::TarvexCharacter::walkingAnimationTagHash);
  {
    const engine::Bitmap& b = frame();
    keep(b, "avatar-walking.png");
    ASSERT_EQ(b.width, kWidth);
    // Behind the avatar and above it, the avatar in the middle of the picture: its jeans around
    // its hips there, the sky above the town.
    const engine::Vec2 hips = onPicture(avatar->transform().position() + Vec3{0, 0.8f, 0});
    EXPECT_GT(hips.x, kWidth / 3.0f);
    EXPECT_LT(hips.x, 2 * kWidth / 3.0f);
    const engine::Color jeans =
        avatar->gameObject().find("Wardrobe/jeans_1/LegL/Mesh")->getComponent<engine::MeshRenderer>()->material->color;
    const int x = static_cast<int>(hips.x), y = static_cast<int>(hips.y);
    EXPECT_GT(near(b, x - 60, y - 100, x + 60, y + 100, jeans, 60).n, 300) << "the avatar's jeans";
    EXPECT_GT(near(b, 0, 0, kWidth, 80, {143 / 255.0f, 189 / 255.0f, 235 / 255.0f, 1}, 40).n, 20000) << "the sky";
  }
  engine::Input::of(alice->device()).touchUp(3);
  place({3140, 0.05f, 478}, 0);  // inside the tent's door, facing the cushions at the back
  h.stepFor(30);
  const auto* follow = driving::SmoothFollowCSharp::instance(alice->device());
  ASSERT_FALSE(follow->cameraCollider) << "first person";
  const engine::Bitmap& b = frame();
  keep(b, "tent-first-person.png");
  EXPECT_NEAR(camera().transform().position().y, 0.05f + 0.85f + 0.8f, 0.1f) << "at the avatar's eyes";
  // The tent fills the view: cloth, the red rug and the blue cushions, no sky. (Hues rather than
  // colours: the lamp and the shade light them.)
  EXPECT_LT(near(b, 0, 0, kWidth, kHeight, {143 / 255.0f, 189 / 255.0f, 235 / 255.0f, 1}, 30).n, 2000);
  auto hue = [&](int y0, int y1, auto&& is) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const auto p = b.pixel(x, y);
        n += is(int(p[0]), int(p[1]), int(p[2]));
      }
    return n;
  };
  EXPECT_GT(hue(0, kHeight, [](int r, int g, int bl) { return bl > r + 25 && bl > g + 15; }), 5000) << "the cushions";
  EXPECT_GT(hue(kHeight / 2, kHeight, [](int r, int g, int bl) { return r > g + 30 && r > bl + 30; }), 20000) << "the rug";
  // The avatar's own body is not drawn: the first-person view leaves out its layer.
  EXPECT_FALSE(camera().drawsLayer(avatar->gameObject().find("Model/Hips/Torso/Chest")->layer()));
}

TEST_F(AvatarScreenshotTest, TheDriveBotsCarDriftsInTheMiddleThirdOfTheFollowCamera) {
  // The car is brought to the desert highway, where the road ahead is clear soon.
  engine::GameObject* carObject = alice->manager().playerCar.get();
  carObject->transform().setPositionAndRotation({3000, 0.05f, 700}, engine::angleAxis(90, engine::axis::up));
  h.stepFor(10);
  auto* bot = alice->device().world().createObject("Bot")->addComponent<driving::DriveBot>();
  ASSERT_TRUE(h.until([&] { return bot->phase() == driving::DriveBot::Phase::RunUp; }));
  // Already at the speed of its run-up (the long run-up is the drift test's), the bot throws soon.
  carObject->getComponent<engine::Rigidbody>()->setVelocity(engine::angleAxis(90, engine::axis::up) * Vec3{0, 0, 35});
  ASSERT_TRUE(h.until([&] { return bot->phase() == driving::DriveBot::Phase::Hold && bot->phaseSeconds() > 0.6f; }, 240));
  ASSERT_TRUE(driving::SmoothFollowCSharp::instance(alice->device())->targetCar) << "the camera follows the car";
  const engine::Bitmap& b = frame();
  keep(b, "car-drifting.png");
  const engine::Color paint = carObject->find("Shell/Paint")->getComponent<engine::MeshRenderer>()->material->color;
  const Count car = near(b, 0, 0, kWidth, kHeight, paint, 70);
  EXPECT_GT(car.n, 1500) << "the car";
  EXPECT_GT(car.x, kWidth / 3.0);
  EXPECT_LT(car.x, 2 * kWidth / 3.0);
  EXPECT_TRUE(alice->town->find("Dashboard/Steering")->activeSelf()) << "the driving panels show at the wheel";
  EXPECT_FALSE(alice->town->find("Dashboard/Joystick")->activeSelf());
}

}  // namespace
