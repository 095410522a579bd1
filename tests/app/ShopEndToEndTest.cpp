// The shop and the gas station end to end: brakora-account and brakora-rooms on loopback, and
// brakora processes that claim a name, get coins from the operator's credit, take the nearest
// room and then buy a product in its shop (--bot shop:ID) or fill the car at the gas station
// (--bot refuel). What they spent and bought is in the server's stored record after the sync.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "support/AccountServerFixture.h"
#include "support/Process.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class ShopEndToEndTest : public ::testing::Test {
 protected:
  ShopEndToEndTest() {
    server.start();
    rooms = server.startRooms(dir / "rooms.log");
  }

  std::unique_ptr<testsupport::Process> client(const std::string& name, const std::string& bot, int seconds) {
    return std::make_unique<testsupport::Process>(
        testsupport::binDir() / "brakora",
        std::vector<std::string>{"--headless", "--seconds", std::to_string(seconds), "--bot", bot, "--config",
                                 server.env().configFile.string(), "--data-dir", (dir / name).string()},
        dir / (name + "-" + bot.substr(0, bot.find(':')) + ".log"));
  }
  // The player claims the name, and the operator credits it coins.
  void newPlayer(const std::string& name, int coins) {
    testsupport::writeFile(dir / name / "settings.json", R"({"values": {"skipTut": {"i": 1}}, "version": 1})");
    auto c = client(name, "claim:" + name, 30);
    ASSERT_TRUE(c->waitForLog("authenticationStatus: Authenticated", 40s)) << c->log();
    c->stop();
    std::string out;
    ASSERT_EQ(server.admin({"credit", name, "coins", std::to_string(coins), "end-to-end test"}, &out), 0) << out;
  }
  // A field of the server's stored record ("coin", "equipedProducts", ...).
  std::string stored(const std::string& name, const std::string& field) {
    std::string out;
    EXPECT_EQ(server.admin({"player", name}, &out), 0) << out;
    const auto at = out.find(field + " = ");
    return at == std::string::npos ? std::string() : out.substr(at + field.size() + 3, out.find('\n', at) - at - field.size() - 3);
  }

  accounttest::AccountServerFixture server{accounttest::Backend::Sqlite};
  testsupport::TempDir dir{"brakora-shop-e2e"};
  std::unique_ptr<testsupport::Process> rooms;
};

TEST_F(ShopEndToEndTest, TheShopBotBuysAShirtAndTheServerStoresTheLowerCoinsAndTheOutfit) {
  newPlayer("buyer", 5000);
  auto buyer = client("buyer", "shop:3-6-2-20", 180);
  ASSERT_TRUE(buyer->waitForLog("Shop bot: done", 160s)) << buyer->log();
  const std::string log = buyer->log();
  const auto at = log.find("Shop bot: the clothes shop sells 3-6-2-20 (");
  ASSERT_NE(at, std::string::npos) << log;
  int price = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + log.find(", ", at) + 2, "%d coins", &price), 1) << log.substr(at, 120);
  EXPECT_GT(price, 0);
  for (const char* step : {"Shop bot: in the clothes shop", "Shop bot: trying 3-6-2-20 on", "Shop bot: pressed buy",
                           "Shop bot: confirmed the price of", "Shop bot: 3-6-2-20 bought and equipped"})
    EXPECT_NE(log.find(step), std::string::npos) << step;
  // The purchase's sync has reached the server.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (stored("buyer", "coin") != std::to_string(5000 - price) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(200ms);
  EXPECT_EQ(stored("buyer", "coin"), std::to_string(5000 - price));
  EXPECT_NE(("," + stored("buyer", "equipedProducts") + ",").find(",3-6-2-20,"), std::string::npos)
      << stored("buyer", "equipedProducts");
  EXPECT_NE(("," + stored("buyer", "boughtProducts") + ",").find(",3-6-2-20,"), std::string::npos);
  buyer->stop();
}

TEST_F(ShopEndToEndTest, TheRefuelBotDrivesToTheStationAndPaysForTheFill) {
  newPlayer("driver", 100);
  auto driver = client("driver", "refuel", 150);
  ASSERT_TRUE(driver->waitForLog("Refuel bot: done", 130s)) << driver->log();
  EXPECT_NE(driver->log().find("Refuel bot: in the gas station"), std::string::npos);
  EXPECT_NE(driver->log().find("Refuel bot: confirmed the fill for 15 coins"), std::string::npos) << driver->log();
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (stored("driver", "coin") != "85" && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(200ms);
  EXPECT_EQ(stored("driver", "coin"), "85");
  driver->stop();
}

}  // namespace
