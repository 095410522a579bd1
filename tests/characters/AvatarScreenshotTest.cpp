// What a player sees on a window (Xvfb), through the town's follow camera: the avatar walking down
// the main street, the drive bot's car drifting, and the camp tent from the inside; and the avatar
// close up from the front, its face, its hands and its clothes. The pictures
// are written to BRAKORA_SCREENSHOT_DIR when it is set, to look at them. Without a virtual display
// the cases skip.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "characters/SeatBot.h"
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
#include "catalog/ProductLook.h"
#include "catalog/TarvexProducts.h"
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
    ASSERT_TRUE(avatar);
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

  // A part of the avatar (a path below it) and where it is on the picture.
  engine::Vec2 partOnPicture(const std::string& path) {
    engine::GameObject* part = avatar->gameObject().find(path);
    EXPECT_NE(part, nullptr) << path;
    return part ? onPicture(part->transform().position()) : engine::Vec2{-1, -1};
  }
  // The main camera held still at `distance` in front of the avatar (+z is its forward), at
  // `height`, looking back at it level: the follow camera lets go of it.
  void lookAtTheFront(float distance, float height) {
    driving::SmoothFollowCSharp::instance(alice->device())->setEnabled(false);
    const Vec3 at = avatar->transform().position();
    const Vec3 forward = avatar->transform().forward();
    camera().transform().setPosition(at + forward * distance + Vec3{0, height, 0});
    camera().transform().lookAt(at + Vec3{0, height, 0});
  }
  // Where a point of the head (in the neck's frame) is on the picture.
  engine::Vec2 headOnPicture(const Vec3& local) {
    return onPicture(avatar->gameObject().find("Model/Hips/Torso/Neck")->transform().transformPoint(local));
  }
  // Dresses the avatar in these products in place of what it wears.
  void wear(const std::vector<const char*>& ids) {
    for (engine::GameObject* item : avatar->gameObject().find("Wardrobe")->children()) item->setActive(false);
    auto* registry = catalog::TarvexProducts::instance(alice->device());
    for (const char* id : ids) {
      auto product = registry->pList.find(id);
      ASSERT_NE(product, nullptr) << id;
      engine::GameObject* item = avatar->gameObject().find(std::string("Wardrobe/").append(product->subCategory()));
      ASSERT_NE(item, nullptr) << id;
      catalog::ProductLook::show(*item, *product);
    }
  }

  // Gone when the room is lost (a loaded machine's window frames can outlast the service's
  // time-outs): the cases then stop instead of reading a destroyed avatar.
  engine::Ref<characters::TarvexCharacter> avatar;
};

// Mean colour (0..255) of the pixels in a square of half-size `r` around a point of the picture.
std::array<int, 3> mean(const engine::Bitmap& b, const engine::Vec2& at, int r) {
  long sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = int(at.y) - r; y <= int(at.y) + r; ++y)
    for (int x = int(at.x) - r; x <= int(at.x) + r; ++x) {
      if (x < 0 || y < 0 || x >= b.width || y >= b.height) continue;
      const auto p = b.pixel(x, y);
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      ++n;
    }
  if (!n) return {-1, -1, -1};
  return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
}
int brightness(const std::array<int, 3>& c) { return (c[0] + c[1] + c[2]) / 3; }
bool skin(const std::array<int, 3>& c) { return c[0] > c[1] + 15 && c[1] > c[2] + 5 && c[0] > 90; }

TEST_F(AvatarScreenshotTest, OnFootTheCameraFollowsTheAvatarDownTheStreetAndLooksOutOfItsEyesInTheTent) {
  place({2700, 0.05f, 1420}, 90);  // on the main street, facing east
  push(0, 0.5f);
  h.stepFor(40);  // 2 s of walking
  ASSERT_TRUE(avatar) << "still in the room";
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
  ASSERT_TRUE(avatar) << "still in the room";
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
  place(carObject->findInDescendants("carSeatDriver")->findChild("PositionOutside")->transform().position(), 90);
  // Alice walks to the wheel (the seat bot, as --bot drive), then the drive bot drives.
  engine::GameObject* bots = alice->device().world().createObject("Bot");
  auto* bot = bots->addComponent<driving::DriveBot>();
  bot->takeTheWheel = false;
  bots->addComponent<characters::SeatBot>()->straightToTheWheel(*bot);
  ASSERT_TRUE(h.until([&] { return bot->phase() == driving::DriveBot::Phase::RunUp; }, 120));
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

TEST_F(AvatarScreenshotTest, CloseUpFromTheFrontTheFaceTheHandsAndTheClothesShow) {
  place({2700, 0.05f, 1420}, 180);  // standing on the main street, facing south
  lookAtTheFront(1.6f, 1.3f);
  struct Look {
    const char* picture;
    std::vector<const char*> products;
  };
  // In a T-shirt, jeans and a cap; in a thob with a red shemagh and black glasses.
  for (const Look& look : {Look{"avatar-front-tshirt.png", {"3-6-2-1", "3-1-1-1", "3-4-1-1", "3-7-1-1"}},
                           Look{"avatar-front-thob.png", {"3-3-1-1", "3-5-1-1", "3-2-1-1", "3-7-2-1"}}}) {
    SCOPED_TRACE(look.picture);
    wear(look.products);
    const engine::Bitmap& b = frame();
    keep(b, look.picture);
    // The eyes look out of the face: dark pupils in whites, the skin of the cheeks below them
    // (points of the head, +z forward).
    for (const float x : {-1.0f, 1.0f}) {
      const auto pupil = mean(b, headOnPicture({x * 0.043f, 0.178f, 0.113f}), 1);
      const auto white = mean(b, headOnPicture({x * 0.061f, 0.18f, 0.108f}), 1);
      const auto cheek = mean(b, headOnPicture({x * 0.045f, 0.135f, 0.1f}), 1);
      const char* side = x < 0 ? "L" : "R";
      EXPECT_LT(brightness(pupil), 60) << side << " pupil " << pupil[0] << "," << pupil[1] << "," << pupil[2];
      EXPECT_GT(brightness(white), brightness(pupil) + 80) << side << " eye white";
      EXPECT_TRUE(skin(cheek)) << side << " cheek " << cheek[0] << "," << cheek[1] << "," << cheek[2];
      // A hand at the end of each forearm, below the sleeve.
      const std::string forearm = std::string("Model/Hips/Torso/Arm") + side + "/Forearm" + side + "/";
      const auto hand = mean(b, partOnPicture(forearm + "Hand"), 2);
      EXPECT_TRUE(skin(hand)) << side << " hand " << hand[0] << "," << hand[1] << "," << hand[2];
    }
  }
  // The shemagh hangs red at the sides of the face, the glasses' black rims sit over the eyes; a
  // step back, the thob reaches the ankles (white over the shins).
  const engine::Bitmap& close = frame();
  const auto side = mean(close, partOnPicture("Wardrobe/shemagh_1/Head/SideL"), 2);
  EXPECT_GT(side[0], side[1] + 60) << "the shemagh's red";
  const auto rim = mean(close, partOnPicture("Wardrobe/glassesFirstStyle_1/Head/RimBottomL"), 0);
  EXPECT_LT(brightness(rim), 60) << "the glasses' rim over the cheek";
  lookAtTheFront(2.6f, 1.0f);
  const engine::Bitmap& b = frame();
  keep(b, "avatar-front-thob-whole.png");
  const auto shin = mean(b, partOnPicture("Model/Hips/LegL/ShinL/FootL") + engine::Vec2{0, -45}, 2);
  EXPECT_GT(brightness(shin), 150) << "the thob over the shin";
}

}  // namespace
