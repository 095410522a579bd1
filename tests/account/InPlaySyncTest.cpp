// The in-play sync against a scripted game server (the real one cannot be made to refuse a store
// with "3" on demand): an unchanged record is not sent twice, a store refused with "3" is sent
// again and keeps the changes it carried, and the rules that skip a sync.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "protocol/account/UserInformationSentSerializable.h"
#include "protocol/account/UserInformationSerializable.h"
#include "support/LinkWorld.h"
#include "support/ScriptedGameServer.h"
#include "support/StandIns.h"

using namespace accounttest;
using account::Request;
using account::ServerRequestMessage;

namespace {

// Plays the game server for one player. A fetch is answered with `record`, a store with the next
// entry of `storeAnswers`, anything else with "0". A store does not change `record`: a test that
// needs the server to hold the new values must write them there itself.
class InPlaySyncTest : public ::testing::Test {
 protected:
  InPlaySyncTest() {
    record.userName = "Sam";
    record.coin = 100;
    record.ruby = 3;
    record.timeStamp = 1700000000.25;
  }

  LinkWorld world;
  account::UserInformationSerializable record;
  // Guards `record` and `storeAnswers`, which the server's handler uses while a test may be
  // changing them.
  std::mutex mutex;
  std::deque<std::string> storeAnswers;  ///< "1" when empty
  // Declared last, so the members its handler uses exist before the first request and outlive the
  // server.
  ScriptedGameServer game{world.server.codec(), [this](const ServerRequestMessage& r) {
                            std::lock_guard lock(mutex);
                            if (r.reqID == ServerRequestMessage::kGetPlayerData)
                              return ScriptedGameServer::text(record.toJson());
                            if (r.reqID == ServerRequestMessage::kSetPlayerData) {
                              std::string a = "1";
                              if (!storeAnswers.empty()) {
                                a = storeAnswers.front();
                                storeAnswers.pop_front();
                              }
                              return ScriptedGameServer::text(a);
                            }
                            return ScriptedGameServer::text("0");
                          }};

  std::unique_ptr<engine::Device> device() {
    DeviceSetup setup;
    setup.storedUsername = "Sam";
    setup.config = {{"client.game_server_port", std::to_string(game.port())}};
    auto d = world.device(setup);
    EXPECT_TRUE(world.until([&] { return authenticated(*d); }, {d.get()}));
    return d;
  }

  // Asks for a sync and runs until its requests are answered.
  void sync(engine::Device& d, bool force = false) {
    driver(d).syncWhileInGameplay(force);
    // Gives the sync time to start; a wait right away could find None before any request was made.
    world.run(0.05, {&d});
    ASSERT_TRUE(world.until([&] { return driver(d).currentRequest() == Request::None; }, {&d}));
    // A sync can be a fetch followed by a store, and None may show between the two, so the wait is
    // done twice. A failed ASSERT here leaves only this helper, not the test.
    world.run(0.1, {&d});
    ASSERT_TRUE(world.until([&] { return driver(d).currentRequest() == Request::None; }, {&d}));
  }

  std::vector<std::string> stores() {
    std::vector<std::string> out;
    for (const auto& r : game.requests())
      if (r.reqID == ServerRequestMessage::kSetPlayerData) out.push_back(r.msg);
    return out;
  }
};

TEST_F(InPlaySyncTest, AnUnchangedRecordIsNotSentTwice) {
  auto d = device();
  driver(*d).userInformation->addCoin(20);
  sync(*d);
  ASSERT_EQ(stores().size(), 1u);
  EXPECT_EQ(account::UserInformationSentSerializable::fromJson(stores()[0]).coin, 120);
  {
    std::lock_guard lock(mutex);
    record.coin = 120;  // the server now holds what it acknowledged
  }
  // Taken after the first sync, so the next one must add exactly one fetch.
  const size_t fetches = game.count(ServerRequestMessage::kGetPlayerData);
  sync(*d);
  EXPECT_EQ(game.count(ServerRequestMessage::kGetPlayerData), fetches + 1) << "the fetch still happens";
  EXPECT_EQ(stores().size(), 1u) << "the same record is not stored again";
  // One more coin makes the record differ again, which shows that the skip depends on the content.
  driver(*d).userInformation->addCoin(1);
  sync(*d);
  EXPECT_EQ(stores().size(), 2u);
}

TEST_F(InPlaySyncTest, AStoreRefusedWithThreeIsSentAgainAndKeepsItsCoins) {
  auto d = device();
  {
    std::lock_guard lock(mutex);
    // Only the first store is refused; the list is then empty and the second gets "1".
    storeAnswers = {"3"};
  }
  driver(*d).userInformation->addCoin(50);
  sync(*d);
  ASSERT_EQ(stores().size(), 1u);
  EXPECT_EQ(driver(*d).userInformation->coinSession, 50) << "nothing was stored: the change is still unsynced";
  // No coins are added in between: both stores carry 100 + 50 = 150.
  sync(*d);
  ASSERT_EQ(stores().size(), 2u);
  EXPECT_EQ(stores()[1], stores()[0]) << "the same record goes again";
  EXPECT_EQ(account::UserInformationSentSerializable::fromJson(stores()[1]).coin, 150);
  EXPECT_EQ(driver(*d).userInformation->coinSession, 0) << "acknowledged with 1";
  EXPECT_EQ(driver(*d).syncPlayerDataSetMsg, driver(*d).serializedMessage);
}

TEST_F(InPlaySyncTest, ChangesMadeWhileAStoreIsOnTheWayStayUnsynced) {
  auto d = device();
  driver(*d).userInformation->addCoin(10);
  // Called directly, because sync() would return only after the store had been answered.
  driver(*d).syncWhileInGameplay(false);
  // The store is on the way (or its fetch is): more coins come in meanwhile.
  ASSERT_TRUE(world.until([&] { return driver(*d).currentRequest() == Request::syncPlayerDataSet; }, {d.get()}));
  driver(*d).userInformation->addCoin(7);
  ASSERT_TRUE(world.until([&] { return driver(*d).currentRequest() == Request::None; }, {d.get()}));
  world.run(0.1, {d.get()});
  // The store carried the first 10 coins, so its acknowledgement clears only those and the later 7
  // remain. The total keeps both: 100 + 10 + 7 = 117.
  EXPECT_EQ(driver(*d).userInformation->coinSession, 7);
  EXPECT_EQ(driver(*d).userInformation->coin, 117);
}

TEST_F(InPlaySyncTest, ASyncIsSkippedWhenAnotherWindowOrTheRecordSaysSo) {
  using testsupport::ShopLinkStandIn;
  struct Case {
    const char* what;
    std::function<void(engine::Device&, ShopLinkStandIn&)> arrange;
    bool force;
    bool fetched;
  };
  // Force overrides the open shop, but not the buy pop-up, the ruby store's input or the Guest
  // name. The coin-pack panel is tried only without force.
  const Case cases[] = {
      {"nothing in the way", [](engine::Device&, ShopLinkStandIn&) {}, false, true},
      {"the shop is open", [](engine::Device&, ShopLinkStandIn& shop) { shop.shopOpen = true; }, false, false},
      {"the shop is open, forced", [](engine::Device&, ShopLinkStandIn& shop) { shop.shopOpen = true; }, true, true},
      {"the buy pop-up shows, forced", [](engine::Device&, ShopLinkStandIn& shop) { shop.buyPopUp = true; }, true, false},
      {"the ruby store takes input, forced", [](engine::Device&, ShopLinkStandIn& shop) { shop.storeTakesInput = true; },
       true, false},
      {"the coin-pack panel takes input", [](engine::Device&, ShopLinkStandIn& shop) { shop.coinPack = true; }, false,
       false},
      {"the player is Guest", [](engine::Device& d, ShopLinkStandIn&) { driver(d).userInformation->userName = "Guest"; },
       true, false},
  };
  auto d = device();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto shop = std::make_shared<ShopLinkStandIn>();
    account::ShopLink::install(*d, shop);
    driver(*d).userInformation->userName = "Sam";
    c.arrange(*d, *shop);
    const size_t before = game.count(ServerRequestMessage::kGetPlayerData);
    driver(*d).syncWhileInGameplay(c.force);
    // A skipped sync gives no event to wait for, so a fixed time is run before counting fetches.
    world.run(0.15, {d.get()});
    EXPECT_EQ(game.count(ServerRequestMessage::kGetPlayerData), before + (c.fetched ? 1 : 0));
    // A sync still in flight would make the next case's sync be skipped.
    ASSERT_TRUE(world.until([&] { return driver(*d).currentRequest() == Request::None; }, {d.get()}));
  }
  // A second sync while the first is in flight is not sent.
  account::ShopLink::install(*d, std::make_shared<ShopLinkStandIn>());
  // The last case left the name as Guest, which would block even a forced sync.
  driver(*d).userInformation->userName = "Sam";
  const size_t before = game.count(ServerRequestMessage::kGetPlayerData);
  driver(*d).syncWhileInGameplay(true);
  driver(*d).syncWhileInGameplay(true);
  world.run(0.2, {d.get()});
  EXPECT_EQ(game.count(ServerRequestMessage::kGetPlayerData), before + 1);
}

TEST_F(InPlaySyncTest, ASyncAnswerForAnotherNameChangesNothing) {
  auto d = device();
  driver(*d).userInformation->addCoin(5);
  {
    std::lock_guard lock(mutex);
    // Changed after device() has signed in, so it is the sync's fetch that brings the other name.
    // No store follows, the total stays 100 + 5 = 105 and the 5 coins stay unsynced.
    record.userName = "Someone";
  }
  sync(*d);
  EXPECT_TRUE(stores().empty());
  EXPECT_EQ(driver(*d).userInformation->coin, 105);
  EXPECT_EQ(driver(*d).userInformation->coinSession, 5);
}

}  // namespace
