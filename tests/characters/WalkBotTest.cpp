// The walk bot in the town: once its phone's player is spawned it walks the avatar away from the
// car with the joystick, runs back with a jump and walks to the driver's door, logging each step.
#include <gtest/gtest.h>

#include "support/TownHarness.h"
#include "characters/TarvexCharacter.h"
#include "characters/WalkBot.h"
#include "engine/core/World.h"
#include "rooms/zelvanNetworkManager.h"

namespace {

TEST(WalkBotTest, WalksRunsAndJumpsToItsCarsDriverDoorThroughTheJoystick) {
  townsupport::TownHarness h;
  townsupport::TownPhone& ann = h.addTownPhone("ann", {"2-1-1-2"});
  auto* bot = ann.device().world().createObject("Bot")->addComponent<characters::WalkBot>();
  h.enterTown(ann, 2);
  ASSERT_TRUE(h.untilSpawned({&ann}));
  ASSERT_TRUE(h.until([&] {
    return bot->phase() == characters::WalkBot::Phase::AtTheDoor || bot->phase() == characters::WalkBot::Phase::GaveUp;
  }, 90));
  ASSERT_EQ(bot->phase(), characters::WalkBot::Phase::AtTheDoor);
  EXPECT_TRUE(bot->jumped());
  EXPECT_GT(bot->walked(), 12.0f);
  EXPECT_GT(bot->ran(), 3.0f);
  engine::Vec3 door;
  ASSERT_TRUE(characters::WalkBot::driverDoor(*ann.manager().playerCar, door));
  const engine::Vec3 at = characters::TarvexCharacter::forLocalPlayer(ann.device())->transform().position();
  EXPECT_LT(glm::length(glm::vec2(at.x - door.x, at.z - door.z)), bot->arrival + 0.2f);
  for (const char* line : {"Walk bot: at (", "running back towards the driver's door", "jumped at (", "at the driver's door ("})
    EXPECT_TRUE(ann.log->contains(line)) << line;
}

}  // namespace
