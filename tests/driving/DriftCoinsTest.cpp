// Coins earned by sliding go into the account driver's player record, and the gameplay sync the
// drift side asks for is the driver's: the next store carries them. The device runs the main
// scene against the real brakora-account for the version check and a scripted game server.
#include <gtest/gtest.h>

#include <mutex>

#include "driving/Car_Move.h"
#include "driving/DrivingGround.h"
#include "driving/PlayerAccount.h"
#include "engine/core/GameObject.h"
#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/account/UserInformationSerializable.h"
#include "support/LinkWorld.h"
#include "support/ScriptedGameServer.h"

using namespace accounttest;
using account::ServerRequestMessage;

namespace {

TEST(DriftCoinsTest, SlidingPaysIntoThePlayersRecordAndTheSyncStoresIt) {
  LinkWorld world;
  account::UserInformationSerializable server;
  server.userName = "Sam";
  server.coin = 100;
  std::mutex mutex;
  ScriptedGameServer game{world.server.codec(), [&](const ServerRequestMessage& r) {
                            std::lock_guard lock(mutex);
                            if (r.reqID == ServerRequestMessage::kGetPlayerData)
                              return ScriptedGameServer::text(server.toJson());
                            return ScriptedGameServer::text(r.reqID == ServerRequestMessage::kSetPlayerData ? "1" : "0");
                          }};
  DeviceSetup setup;
  setup.storedUsername = "Sam";
  setup.config = {{"client.game_server_port", std::to_string(game.port())}};
  auto d = world.device(setup);
  ASSERT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));

  driving::buildDrivingGround(*d, {.dashboard = false});
  engine::GameObject* carObject = driving::placeCar(*d, "MiaMelodic2017_17", {0, 0.05f, 3000});
  world.run(0.2, {d.get()});
  auto* car = carObject->getComponent<driving::Car_Move>();
  ASSERT_TRUE(car->isReady);
  // Sliding at 100 km/h on the road, one step at a time, until three coins are paid.
  car->isReady = false;
  car->isTerrain = car->isWarehouse = false;
  car->currentSpeed = 100;
  car->RL_wheel_hit.sidewaysSlip = 1.5f;
  account::UserInformation& record = *driver(*d).userInformation;
  {
    engine::DeviceScope scope(*d);
    for (int i = 0; i < 100000 && record.coin < 103; ++i) car->coins_and_distance();
  }
  EXPECT_EQ(&driving::playerRecord(*d), &record);
  EXPECT_EQ(record.coin, 103);
  EXPECT_EQ(record.coinSession, 3);

  driving::syncWhileInGameplay(*d, false);
  ASSERT_TRUE(world.until([&] { return game.count(ServerRequestMessage::kSetPlayerData) > 0; }, {d.get()}));
  for (const auto& r : game.requests()) {
    if (r.reqID == ServerRequestMessage::kSetPlayerData) {
      EXPECT_EQ(account::UserInformationSentSerializable::fromJson(r.msg).coin, 103);
    }
  }
  EXPECT_EQ(driving::unservedSyncRequests(*d), 0);
}

}  // namespace
