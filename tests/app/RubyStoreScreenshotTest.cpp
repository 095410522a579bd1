// The ruby store as a player sees it: under a virtual display the ruby-store bot takes the nearest
// room and opens the store from the town's ruby counter, in English and in Arabic, with prices in
// a currency that shows the 2-ruby card (BRAKORA_SCREENSHOT_DIR keeps the pictures).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <thread>

#include "engine/render/Texture.h"
#include "support/AccountServerFixture.h"
#include "support/Process.h"
#include "support/TestSupport.h"
#include "support/ScreenPixels.h"
#include "support/XvfbDisplay.h"

using engine::Bitmap;

namespace {

class RubyStoreScreenshotTest : public ::testing::Test {
 protected:
  RubyStoreScreenshotTest() {
    server.start();
    rooms = server.startRooms(dir / "rooms.log");
  }
  std::filesystem::path shotDir() const {
    if (const char* d = std::getenv("BRAKORA_SCREENSHOT_DIR"); d && *d) {
      std::filesystem::create_directories(d);
      return d;
    }
    return dir.path();
  }

  accounttest::AccountServerFixture server{accounttest::Backend::Sqlite};
  testsupport::TempDir dir{"brakora-ruby-store"};
  std::unique_ptr<testsupport::Process> rooms;
};

using testdisplay::pixelsNear;

TEST_F(RubyStoreScreenshotTest, TheRubyStoreInBothLanguages) {
  testdisplay::XvfbDisplay display;
  REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
  // Prices in riyals: the 2-ruby card shows beside the six packs always on sale.
  std::string config = testsupport::readFile(server.env().configFile);
  config = std::regex_replace(config, std::regex("\\[client\\]\n"), "[client]\nstore_currency = \"SAR\"\nstore_usd_rate = 3.75\n");
  const auto configFile = dir / "riyals.toml";
  testsupport::writeFile(configFile, config);
  struct Run {
    std::string language, name;
    std::unique_ptr<testsupport::Process> client;
  };
  std::vector<Run> runs;
  for (const std::string language : {"English", "Arabic"}) {
    const std::string name = language == "English" ? "Shopper1" : "Shopper2";
    testsupport::writeFile(dir / name / "settings.json", R"({"values": {"skipTut": {"i": 1}}, "version": 1})");
    auto claim = std::make_unique<testsupport::Process>(
        testsupport::binDir() / "brakora",
        std::vector<std::string>{"--headless", "--seconds", std::to_string(testsupport::kClientSeconds), "--bot",
                                 "claim:" + name, "--config", configFile.string(), "--data-dir", (dir / name).string()},
        dir / (name + "-claim.log"));
    ASSERT_TRUE(claim->waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << claim->log();
    claim->stop();
    const auto shot = shotDir() / ("ruby-store-" + language + ".png");
    runs.push_back({language, name,
                    std::make_unique<testsupport::Process>(
                        testsupport::binDir() / "brakora",
                        std::vector<std::string>{"--config", configFile.string(), "--data-dir", (dir / name).string(),
                                                 "--lang", language, "--bot", "ruby-store", "--seconds",
                                                 std::to_string(testsupport::kClientSeconds),
                                                 "--screenshot", shot.string()},
                        dir / (name + ".log"), std::vector<std::string>{"DISPLAY=" + display.name(), "ASAN_OPTIONS=detect_leaks=0"})});
  }
  for (auto& r : runs) {
    SCOPED_TRACE(r.language);
    // The store's window is drawn for a few seconds once the bot has opened it; the client writes
    // its last frame when the test ends it.
    ASSERT_TRUE(r.client->waitForLog("bot: the ruby store is open", testsupport::kClientWait)) << r.client->log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(r.client->stop(SIGTERM, testsupport::kClientWait), 0) << r.client->log();
    const Bitmap b = Bitmap::loadPng(shotDir() / ("ruby-store-" + r.language + ".png"));
    ASSERT_EQ(b.width, 1280);
    ASSERT_EQ(b.height, 720);
    // Seven cards in two rows: their rubies (red) and their amber buy buttons; the 2-ruby card
    // leads the first row.
    EXPECT_GT(pixelsNear(b, 100, 120, 1180, 620, {220, 20, 60}, 60), 12000) << "the cards' rubies";
    EXPECT_GT(pixelsNear(b, 100, 120, 1180, 680, {245, 158, 31}, 40), 40000) << "the buy buttons";
    EXPECT_GT(pixelsNear(b, 1180, 28, 1252, 100, {71, 84, 115}, 30), 2000) << "the exit button";
  }
}

}  // namespace
