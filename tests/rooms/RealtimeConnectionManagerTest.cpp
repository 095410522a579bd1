// The second connection keeper: after a disconnection it resets the town (not while the
// application is paused) and connects again 1 s later with its own app version.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/RealtimeConnectionManager.h"
#include "rooms/zelvanNetworkManager.h"
#include "support/TownHarness.h"

using townsupport::TownPhone;

class RealtimeConnectionManagerTest : public ::testing::Test {
 protected:
  townsupport::TownHarness h;
};

TEST_F(RealtimeConnectionManagerTest, ResetsTheTownAndReconnectsWithItsOwnVersion) {
  TownPhone& p = h.addTownPhone("alice", {"2-1-1-17"});
  p.device().world().createObject("Keeper")->addComponent<rooms::RealtimeConnectionManager>();
  engine::Ref<engine::GameObject> second = p.device().world().createObject("Keeper");
  second->addComponent<rooms::RealtimeConnectionManager>();
  h.step();
  EXPECT_FALSE(second) << "a second keeper destroys its object";

  h.enterTown(p, 2);
  ASSERT_TRUE(h.untilSpawned({&p}));
  p.rt().disconnect();
  ASSERT_TRUE(h.until([&] { return !p.town->activeSelf(); }));
  EXPECT_TRUE(p.landing->activeSelf());
  EXPECT_FALSE(p.spawned());
  ASSERT_TRUE(h.until([&] { return p.rt().state() != realtime::ClientState::Disconnected; }));
  EXPECT_EQ(p.rt().appVersion(), rooms::RealtimeConnectionManager::kAppVersion);
}

TEST_F(RealtimeConnectionManagerTest, WhilePausedTheTownIsLeftAlone) {
  TownPhone& p = h.addTownPhone("alice", {"2-1-1-17"});
  p.device().world().createObject("Keeper")->addComponent<rooms::RealtimeConnectionManager>();
  h.connect(*p.phone);
  p.town->setActive(true);  // the town root is shown, but its manager is not asked to do anything yet
  rooms::zelvanNetworkManager::shared(p.device()).playerPausedThegame = true;
  p.town->find("Main Camera")->setActive(false);
  p.rt().disconnect();
  h.stepFor(10);
  EXPECT_TRUE(p.town->activeSelf());
}
