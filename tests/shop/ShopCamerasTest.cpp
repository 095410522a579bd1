// The town's main camera in the clothes shop, read after the follow camera's late update: a
// finger dragged over the shop's scene turns the view around the avatar (and one dragged on the
// shop's list does not), and walking out gives the on-foot camera back.
#include <gtest/gtest.h>

#include <cmath>

#include "driving/SmoothFollowCSharp.h"
#include "driving/TarvexCameraLookAround.h"
#include "engine/core/GameObject.h"
#include "engine/gui/RectTransform.h"
#include "engine/input/Input.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/ClothesEnterShopTrigger.h"
#include "shop/TarvexProductsManager.h"
#include "support/TownHarness.h"

namespace {

using townsupport::TownPhone;

constexpr int kFinger = 9;

class ShopCamerasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = &h.addTownPhone("alice", {"2-1-1-2", "3-6-2-1", "3-1-1-1"});
    h.enterTown(*alice, 2);
    ASSERT_TRUE(h.untilSpawned({alice}));
    follow = driving::SmoothFollowCSharp::instance(alice->device());
    ASSERT_NE(follow, nullptr);
  }
  engine::GameObject& avatar() { return *alice->manager().player; }
  const engine::Transform& camera() { return follow->transform(); }
  engine::Vec3 target() { return follow->target->transform().position(); }
  // Where the camera stands around what it follows, as a compass bearing (degrees), and how far.
  float bearing() {
    const engine::Vec3 d = camera().position() - target();
    return glm::degrees(std::atan2(d.x, d.z));
  }
  float flatDistance() {
    const engine::Vec3 d = camera().position() - target();
    return std::hypot(d.x, d.z);
  }
  // Whether the camera looks at what it follows.
  float lookError() {
    const engine::Vec3 to = glm::normalize(target() - camera().position());
    return glm::degrees(std::acos(std::clamp(glm::dot(to, camera().forward()), -1.0f, 1.0f)));
  }
  void walkTo(const engine::Vec3& p) {
    avatar().transform().setPosition(p);
    h.stepFor(3);
  }
  // A finger put down at `from`, moved sideways by `dx` pixels over ten frames, held and lifted.
  void drag(engine::Vec2 from, float dx) {
    engine::Input& input = engine::Input::of(alice->device());
    input.touchDown(kFinger, from);
    h.step();
    for (int i = 1; i <= 10; ++i) {
      input.touchMove(kFinger, from + engine::Vec2{dx * static_cast<float>(i) / 10, 0});
      h.step();
    }
    input.touchUp(kFinger);
    h.stepFor(10);
  }

  townsupport::TownHarness h;
  TownPhone* alice = nullptr;
  driving::SmoothFollowCSharp* follow = nullptr;
};

TEST_F(ShopCamerasTest, ADragOverTheClothesShopTurnsTheViewAroundTheAvatarAndWalkingOutGivesTheOnFootCameraBack) {
  walkTo({2880, 0.2f, 1500});
  ASSERT_TRUE(shop::ClothesEnterShopTrigger::instance(alice->device())->enteredClothesShop);
  ASSERT_TRUE(h.until([&] { return !follow->lerpCam; }));
  h.stepFor(1);
  ASSERT_NEAR(flatDistance(), 3, 0.1f);
  const float start = bearing();

  // 100 pixels to the right over the scene, 0.3 degrees a pixel: the view goes 30 degrees round.
  const engine::Vec2 scene{560, 400};  // pixels from the bottom left, left of the shop's panel
  drag(scene, 100);
  const float turned = engine::deltaAngle(start, bearing());
  EXPECT_NEAR(std::abs(turned), 30, 3) << "from " << start << " to " << bearing();
  EXPECT_NEAR(flatDistance(), 3, 0.1f) << "still at the shop's distance";
  EXPECT_LT(lookError(), 2) << "still looking at the avatar";
  // Back the other way, and it stays where the finger left it.
  drag(scene, -50);
  EXPECT_NEAR(engine::deltaAngle(start, bearing()), turned / 2, 3);
  const float left = bearing();
  h.stepFor(60);
  EXPECT_NEAR(engine::deltaAngle(left, bearing()), 0, 0.5f) << "in the shop the camera never swings back by itself";

  // A finger scrolling the shop's list (on the right, within the orbit's touch area) is the list's.
  drag({830, 300}, 100);
  EXPECT_NEAR(engine::deltaAngle(left, bearing()), 0, 0.5f);
  // The look strip is away while the shop is open; its swing stays at none.
  auto* strip = driving::TarvexCameraLookAround::instance(alice->device());
  ASSERT_NE(strip, nullptr);
  EXPECT_FALSE(strip->guiRectRectangle->gameObject().activeSelf());

  // Out of the door: the on-foot preset, the strip back, and the camera behind the avatar again
  // (within the follow camera's dead zone of its back).
  walkTo({2880, 0.2f, 1480});
  EXPECT_FALSE(shop::TarvexProductsManager::shared(alice->device()).isShopOpen);
  ASSERT_TRUE(h.until([&] { return !follow->lerpCam; }, 10));
  EXPECT_FLOAT_EQ(follow->collisionDistance, driving::SmoothFollowCSharp::kOnFootCollisionDistance);
  EXPECT_FLOAT_EQ(follow->height, driving::SmoothFollowCSharp::kOnFootHeight);
  EXPECT_TRUE(strip->guiRectRectangle->gameObject().activeSelf());
  h.stepFor(100);
  EXPECT_LE(std::abs(engine::deltaAngle(camera().eulerAngles().y, avatar().transform().eulerAngles().y)),
            follow->detlaRotaion + 1);
  EXPECT_LT(lookError(), 2);
}

}  // namespace
