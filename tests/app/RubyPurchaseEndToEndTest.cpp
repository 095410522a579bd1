// Rubies for real money end to end: brakora-account and brakora-rooms on loopback, and brakora
// processes whose bot takes the nearest room, opens the ruby store from the town's ruby counter
// and buys a pack from the desktop store. The server's stored record shows the rubies, also after
// the server is killed right after its answer; a client killed after the store charged and
// before the server's answer reached it gets the purchase credited at its next login, once.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "support/AccountServerFixture.h"
#include "support/Process.h"
#include "support/TcpRelay.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class RubyPurchaseEndToEndTest : public ::testing::Test {
 protected:
  RubyPurchaseEndToEndTest() {
    server.start();
    rooms = server.startRooms(dir / "rooms.log");
  }

  // A client process of the player NAME, with its own data folder, on a configuration whose
  // receipt endpoint is `receiptPort` (the server's own when 0).
  // The test ends it (see kClientSeconds).
  std::unique_ptr<testsupport::Process> client(const std::string& name, const std::string& bot,
                                               uint16_t receiptPort = 0) {
    std::string config = testsupport::readFile(server.env().configFile);
    if (receiptPort)
      config = std::regex_replace(config, std::regex("receipt_url = \"[^\"]*\""),
                                  "receipt_url = \"https://127.0.0.1:" + std::to_string(receiptPort) + "/\"");
    const auto configFile = dir / (name + "-" + std::to_string(++runs) + ".toml");
    testsupport::writeFile(configFile, config);
    std::vector<std::string> args{"--headless", "--seconds", std::to_string(testsupport::kClientSeconds), "--config", configFile.string(),
                                  "--data-dir", (dir / name).string()};
    if (!bot.empty()) args.insert(args.end(), {"--bot", bot});
    return std::make_unique<testsupport::Process>(testsupport::binDir() / "brakora", args,
                                                  dir / (name + "-" + std::to_string(runs) + ".log"));
  }
  void claim(const std::string& name) {
    testsupport::writeFile(dir / name / "settings.json", R"({"values": {"skipTut": {"i": 1}}, "version": 1})");
    auto c = client(name, "claim:" + name);
    ASSERT_TRUE(c->waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << c->log();
    c->stop();
  }
  int rubies(const std::string& name) { return std::stoi(server.storedRecord(name).at("ruby")); }
  std::string receipts(const std::string& name) {
    std::string out;
    server.admin({"receipts", name}, &out);
    return out;
  }
  static int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

  accounttest::AccountServerFixture server{accounttest::Backend::Sqlite};
  testsupport::TempDir dir{"brakora-rubies-e2e"};
  std::unique_ptr<testsupport::Process> rooms;
  int runs = 0;
};

TEST_F(RubyPurchaseEndToEndTest, TheBotBuysAPackAndTheServersRecordShowsItAlsoAfterAKillNine) {
  claim("rami");
  auto c = client("rami", "buy-rubies:100diamonds");
  ASSERT_TRUE(c->waitForLog("bot: 100 rubies credited; the player has 100", testsupport::kClientWait)) << c->log();
  EXPECT_EQ(rubies("rami"), 100);
  server.kill9();  // right after it answered
  server.start();
  EXPECT_EQ(rubies("rami"), 100);
  EXPECT_TRUE(c->waitForLog("bot: the ruby store is closed", testsupport::kClientWait)) << c->log();
  const std::string log = c->log();
  for (const char* step : {"bot: pressed nearest room", "bot: pressed the ruby counter's button", "bot: the ruby store is open",
                           "bot: pressed buy on the 100diamonds card", "bot: pressed the ruby store's exit"})
    EXPECT_NE(log.find(step), std::string::npos) << step;
  c->stop();
  EXPECT_EQ(lines(receipts("rami")), 1) << receipts("rami");
}

TEST_F(RubyPurchaseEndToEndTest, AClientKilledBeforeTheAnswerGetsThePurchaseCreditedAtItsNextLoginOnce) {
  const struct {
    const char* what;
    testsupport::TcpRelay::Hold hold;
    int creditedBeforeRestart;  ///< rubies on the server when the client dies
  } cases[] = {
      {"the request never reached the server", testsupport::TcpRelay::Hold::Requests, 0},
      {"the server's answer was lost", testsupport::TcpRelay::Hold::Answers, 560},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "kim" + std::to_string(++n);
    claim(name);
    testsupport::TcpRelay relay(server.env().receiptPort, c.hold);
    auto first = client(name, "buy-rubies:560diamonds", relay.port());
    ASSERT_TRUE(first->waitForLog("validating its receipt", testsupport::kClientWait)) << first->log();
    ASSERT_NE(first->log().find("Store: charged USD 44.99 for 560diamonds"), std::string::npos);
    // Held until the server has it or the request is known to be lost on the way.
    if (c.hold == testsupport::TcpRelay::Hold::Answers) {
      ASSERT_TRUE(server.waitForLog("for '" + name + "': 560 rubies credited", 20s)) << server.log();
    }
    EXPECT_EQ(first->stop(SIGKILL), 128 + SIGKILL);
    EXPECT_EQ(rubies(name), c.creditedBeforeRestart);

    auto second = client(name, "");
    ASSERT_TRUE(second->waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << second->log();
    EXPECT_EQ(rubies(name), 560);
    const std::string log = second->log();
    if (c.creditedBeforeRestart == 0) {
      EXPECT_NE(log.find("560 rubies credited to " + name), std::string::npos) << log;
    } else {
      EXPECT_NE(log.find("the receipt was not credited (this receipt was credited before)"), std::string::npos) << log;
    }
    second->stop();
    auto third = client(name, "");
    ASSERT_TRUE(third->waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << third->log();
    third->stop();
    EXPECT_EQ(rubies(name), 560) << "credited once";
    EXPECT_EQ(third->log().find("rubies credited"), std::string::npos) << "nothing left to validate";
  }
}

}  // namespace
