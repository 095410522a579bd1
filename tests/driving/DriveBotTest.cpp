// The drive bot on a road laid over sand, with no dashboard: it finds the road beside its car,
// follows its centre line, throws its slides only where the road ahead is clear (a tree stands
// beside the road), and turns round before the road ends.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "driving/Car_Move.h"
#include "driving/DriveBot.h"
#include "driving/DrivingGround.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "support/DeviceFixture.h"

namespace {

class DriveBotTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  // A box from its centre and size (m), as the town's content lays them.
  engine::GameObject* box(const std::string& name, const engine::Vec3& centre, const engine::Vec3& size,
                          const std::string& tag = {}) {
    engine::GameObject* o = world().createObject(name);
    o->transform().setPosition(centre);
    o->transform().setLocalScale(size);
    if (!tag.empty()) o->setTag(tag);
    o->addComponent<engine::BoxCollider>();
    return o;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) device->step(device->time().fixedDeltaTime());
  }
};

TEST_F(DriveBotTest, FollowsTheRoadThrowsOnlyPastTheTreeAndTurnsRoundBeforeTheEnd) {
  // Sand all round; a 14 m road from x 0 to 1200 in 100 m pieces; a tree 9 m off its line.
  driving::buildDrivingGround(*device, {.groundSize = 3000, .groundTag = "Terrain", .dashboard = false});
  for (int i = 0; i < 12; ++i) box("Tarmac", {50.0f + 100.0f * i, 0, 0}, {100, 0.1f, 14}, "road");
  constexpr float treeX = 300;  // within clearAhead of where the car reaches its throw speed
  box("Trunk", {treeX, 3, 9}, {0.5f, 6, 0.5f});
  // The car stands on the road's edge, across it (facing +z).
  driving::Car_Move* car =
      driving::placeCar(*device, "MiaMelodic2017_17", {30, 0.1f, -5})->getComponent<driving::Car_Move>();
  auto* bot = world().createObject("Bot")->addComponent<driving::DriveBot>();
  steps(2);
  ASSERT_EQ(bot->car(), car);
  ASSERT_TRUE(bot->road().found);
  EXPECT_NEAR(bot->road().origin.z, 0, 0.01f) << "the centre line";
  EXPECT_NEAR(bot->road().direction.x, 1, 1e-4f) << "the way with more road";
  EXPECT_NEAR(bot->road().length, 1160, 20);

  float firstThrowX = -1, throwSpeedX = -1, largestOffset = 0;
  bool turned = false, drivingBack = false;
  for (int i = 0; i < 50 * 120 && !drivingBack; ++i) {
    steps(1);
    const engine::Vec3 p = car->transform().position();
    if (bot->phase() == driving::DriveBot::Phase::Throw && firstThrowX < 0) firstThrowX = p.x;
    if (car->currentSpeed >= bot->throwSpeed && throwSpeedX < 0) throwSpeedX = p.x;
    if (bot->phase() == driving::DriveBot::Phase::RunUp && firstThrowX < 0 && p.x > 100)
      largestOffset = std::max(largestOffset, std::abs(p.z));
    turned |= bot->phase() == driving::DriveBot::Phase::TurnAround;
    drivingBack = turned && bot->road().direction.x < 0 && car->transform().forward().x < -0.9f && car->currentSpeed > 60;
  }
  ASSERT_GT(firstThrowX, 0) << "a slide was thrown";
  EXPECT_LT(throwSpeedX, treeX) << "the car was fast enough before the tree";
  EXPECT_GE(firstThrowX, treeX - 1) << "but threw only once the tree was no longer ahead";
  EXPECT_LT(largestOffset, 1.5f) << "on the line while running up";
  EXPECT_TRUE(drivingBack) << "turned round and drives back along the road, phase "
                           << static_cast<int>(bot->phase()) << " at x " << car->transform().position().x;
  EXPECT_LT(car->transform().position().x, 1200) << "before the road's end";
}

}  // namespace
