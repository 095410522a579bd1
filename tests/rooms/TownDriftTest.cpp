// One drift end to end in the town: a phone joins the nearest room through the room manager, is
// spawned with its own car at the join lot, and the drive bot takes that car onto the main
// street, slides on its tarmac and earns coins into the player's record; within one publish
// period of the drift manager (15 s) the best drift reaches the player's shared "drift"
// property (seen by another player in the room) and the record's unsynced best drift, and a
// gameplay sync is asked for.
#include <gtest/gtest.h>

#include <cmath>

#include "driving/Car_Move.h"
#include "characters/SeatBot.h"
#include "driving/DriveBot.h"
#include "driving/PlayerDriftManager.h"
#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownHarness.h"

using townsupport::TownHarness;
using townsupport::TownPhone;

namespace {

std::string logOf(const TownPhone& p) {
  std::string out;
  for (const auto& line : p.log->lines()) out += line + "\n";
  return out;
}

int32_t driftOf(const realtime::Player* p) {
  if (!p) return -1;
  auto it = p->properties.find("drift");
  return it != p->properties.end() && it->second.type() == realtime::Value::Type::Int ? it->second.asInt() : -1;
}

TEST(TownDriftTest, TheDriveBotSlidesItsOwnCarOnTheRoadAndTheBestDriftReachesTheRoomAndTheRecord) {
  TownHarness h;
  TownPhone& ann = h.addTownPhone("ann", {"2-1-1-2"});
  // Every phone is made before any connects: making one builds a whole town, and under a loaded
  // machine that can outlast the room service's 10 s time-out of the phones already connected.
  TownPhone& bob = h.addTownPhone("bob", {});
  h.enterTown(ann, 2);
  ASSERT_TRUE(h.untilSpawned({&ann}));
  ASSERT_EQ(driftOf(&ann.rt().localPlayer()), 0) << "published at the join";

  // The player walks to the car and gets in at the wheel, as --bot drive's seat bot does; then the
  // drive bot drifts it.
  engine::GameObject* bots = ann.device().world().createObject("Bot");
  auto* bot = bots->addComponent<driving::DriveBot>();
  bot->takeTheWheel = false;
  bots->addComponent<characters::SeatBot>()->straightToTheWheel(*bot);
  account::UserInformation& record = ann.account->record;
  ASSERT_EQ(record.coin, 0);

  // Drive until the slide has paid a coin, watching what the wheels stood on while it scored.
  bool scoredOnRoad = false, scoredOnSand = false;
  float lastScore = 0;
  const bool earned = h.until(
      [&] {
        driving::Car_Move* car = bot->car();
        if (!car) return false;
        if (car->currentDistance > lastScore) {
          const engine::Collider* under = car->FR_wheel_hit.collider;
          scoredOnRoad |= under && under->compareTag("road");
          scoredOnSand |= under && under->compareTag("Terrain");
        }
        lastScore = car->currentDistance;
        return record.coin >= 1;
      },
      180);
  ASSERT_TRUE(earned) << "drifts " << bot->drifts() << ", phase " << static_cast<int>(bot->phase()) << "\n"
                      << logOf(ann);
  ASSERT_NE(bot->car(), nullptr);
  EXPECT_EQ(&bot->car()->gameObject(), ann.manager().playerCar.get()) << "the bot drives the player's own car";
  EXPECT_TRUE(bot->road().found);
  EXPECT_NEAR(bot->road().origin.z, 1420, 1) << "the main street beside the join lot";
  EXPECT_GE(bot->drifts(), 1);
  EXPECT_TRUE(scoredOnRoad);
  EXPECT_FALSE(scoredOnSand) << "sand never scores";
  EXPECT_EQ(record.coinSession, record.coin) << "every coin is also an unsynced change";

  // Within 15 s of game time the best drift is published, stored and a sync asked for; another
  // player joins the room meanwhile.
  h.enterTown(bob, 2);
  const double paid = ann.device().time().time();
  const int syncsBefore = ann.account->syncs;
  const bool published = h.until(
      [&] {
        return driftOf(&ann.rt().localPlayer()) > 0 && record.driftMaxSession > 0 && ann.account->syncs > syncsBefore;
      },
      60);
  ASSERT_TRUE(published) << logOf(ann);
  EXPECT_LE(ann.device().time().time() - paid, 15.1);
  const int32_t drift = driftOf(&ann.rt().localPlayer());
  EXPECT_EQ(record.driftMaxSession, drift) << "both from the same best chain (driftMax was 0)";
  EXPECT_LE(drift, static_cast<int32_t>(driving::PlayerDriftManager::find(ann.device())->distance));
  EXPECT_GE(drift, 9) << "the second of sliding that paid the coin is worth 10 points";
  EXPECT_TRUE(h.until([&] { return driftOf(bob.rt().player(ann.rt().localActorId())) == drift; }))
      << "the other player sees it";
}

}  // namespace
