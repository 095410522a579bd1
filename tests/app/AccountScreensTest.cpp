// The client program against the real brakora-account on loopback: the claim bot ends
// authorised (and, on a phone that has a name already, says which and ends), and under a virtual display the username screen and the no-connectivity notice
// are drawn in English and in Arabic (BRAKORA_SCREENSHOT_DIR keeps the pictures).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "engine/render/Texture.h"
#include "support/AccountServerFixture.h"
#include "support/Process.h"
#include "support/ScreenPixels.h"
#include "support/TestSupport.h"
#include "support/XvfbDisplay.h"

using engine::Bitmap;

namespace {

class AccountScreensTest : public ::testing::Test {
 protected:
  AccountScreensTest() { server.start(); }

  accounttest::AccountServerFixture server{accounttest::Backend::Sqlite};
  testsupport::TempDir dir{"brakora-client"};

  std::filesystem::path shotDir() const {
    if (const char* d = std::getenv("BRAKORA_SCREENSHOT_DIR"); d && *d) {
      std::filesystem::create_directories(d);
      return d;
    }
    return dir.path();
  }
  // A device folder that has seen the first-run tutorial already.
  std::filesystem::path deviceAfterFirstRun(const std::string& name) const {
    const auto data = dir / name;
    testsupport::writeFile(data / "settings.json", R"({"values": {"skipTut": {"i": 1}}, "version": 1})");
    return data;
  }
  // A configuration whose version server is nowhere.
  std::filesystem::path configWithoutServers() const {
    std::string text = testsupport::readFile(server.env().configFile);
    const std::string from = "version_url = \"https://127.0.0.1:" + std::to_string(server.env().versionPort);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, from.size(), "version_url = \"https://127.0.0.1:" + std::to_string(testsupport::freeTcpPort()));
    const auto file = dir / "no-servers.toml";
    testsupport::writeFile(file, text);
    return file;
  }
};

using testdisplay::pixelsNear;
int brightPixels(const Bitmap& b, int x0, int y0, int x1, int y1) { return pixelsNear(b, x0, y0, x1, y1, {245, 245, 248}, 30); }

constexpr std::array<int, 3> kAmber{245, 158, 31};

TEST_F(AccountScreensTest, TheClaimBotClaimsItsNameAndEndsAuthorised) {
  testsupport::Process client(testsupport::binDir() / "brakora",
                              {"--headless", "--seconds", std::to_string(testsupport::kClientSeconds), "--bot",
                               "claim:BotZaid", "--config", server.env().configFile.string(), "--data-dir",
                               (dir / "bot").string()},
                              dir / "bot.log");
  ASSERT_TRUE(client.waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << client.log();
  EXPECT_EQ(client.stop(SIGTERM, testsupport::kClientWait), 0) << client.log();
  EXPECT_NE(client.log().find("Claiming the username 'BotZaid'"), std::string::npos);
  std::string record;
  EXPECT_EQ(server.admin({"player", "BotZaid"}, &record), 0) << record;
}

// A phone that has a name signs in with it and never shows the username screen: a second claim
// bot says which name the phone has, and ends done when that is the name asked for, or stops
// the program with an error when another was asked for (which the server never hears of).
TEST_F(AccountScreensTest, ASecondClaimOnAPhoneWithANameSaysWhichAndFailsForAnotherName) {
  auto claim = [&](const std::string& name, const std::string& log) {
    return std::make_unique<testsupport::Process>(
        testsupport::binDir() / "brakora",
        std::vector<std::string>{"--headless", "--seconds", std::to_string(testsupport::kClientSeconds), "--bot",
                                 "claim:" + name, "--config", server.env().configFile.string(), "--data-dir",
                                 (dir / "phone").string()},
        dir / log);
  };
  {
    auto first = claim("BotHala", "first.log");
    ASSERT_TRUE(first->waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << first->log();
    first->stop(SIGTERM, testsupport::kClientWait);
  }
  {
    auto same = claim("BotHala", "same.log");
    ASSERT_TRUE(same->waitForLog("bot: this phone already has the name 'BotHala'; nothing to claim",
                                 testsupport::kClientWait))
        << same->log();
    EXPECT_EQ(same->stop(SIGTERM, testsupport::kClientWait), 0) << "it plays on with its name";
    EXPECT_EQ(same->log().find("Claiming the username"), std::string::npos) << same->log();
  }
  auto other = claim("BotNoor", "other.log");
  EXPECT_EQ(other->wait(testsupport::kClientWait), 1) << "the program ends by itself, failed\n" << other->log();
  EXPECT_NE(other->log().find("bot: this phone already has the name 'BotHala', so it cannot claim 'BotNoor'"),
            std::string::npos)
      << other->log();
  std::string record;
  EXPECT_NE(server.admin({"player", "BotNoor"}, &record), 0) << record;
}

TEST_F(AccountScreensTest, TheUsernameScreenAndTheNoConnectivityNoticeInBothLanguages) {
  testdisplay::XvfbDisplay display;
  REQUIRE_DISPLAY(display.ok(), "no virtual display: " << display.error());
  for (const std::string language : {"English", "Arabic"}) {
    SCOPED_TRACE(language);
    const auto usernameShot = shotDir() / ("username-screen-" + language + ".png");
    const auto noticeShot = shotDir() / ("no-connectivity-" + language + ".png");
    // The client runs until the sign-in has ended in the screen the test is after (the username
    // screen, or the notice), draws it for a few seconds (its fade-in is a fraction of one), and
    // writes its last frame when the test ends it.
    auto run = [&](const std::filesystem::path& config, const std::filesystem::path& data, const std::filesystem::path& shot) {
      testsupport::Process client(testsupport::binDir() / "brakora",
                                  {"--config", config.string(), "--data-dir", data.string(), "--lang", language,
                                   "--seconds", std::to_string(testsupport::kClientSeconds), "--screenshot",
                                   shot.string()},
                                  dir / ("client-" + shot.stem().string() + ".log"),
                                  {"DISPLAY=" + display.name(), "ASAN_OPTIONS=detect_leaks=0"});
      EXPECT_TRUE(client.waitForLog("authenticationStatus: NotAuthenticated", testsupport::kClientWait)) << client.log();
      std::this_thread::sleep_for(std::chrono::seconds(3));
      EXPECT_EQ(client.stop(SIGTERM, testsupport::kClientWait), 0) << client.log();
    };
    run(server.env().configFile, deviceAfterFirstRun("user-" + language), usernameShot);
    run(configWithoutServers(), deviceAfterFirstRun("offline-" + language), noticeShot);

    const Bitmap user = Bitmap::loadPng(usernameShot);
    ASSERT_EQ(user.width, 1280);
    ASSERT_EQ(user.height, 720);
    // The username card's amber frame, its title and the amber enter button; no dim backdrop.
    EXPECT_GT(pixelsNear(user, 297, 125, 303, 590, kAmber), 300) << "the card's left edge";
    EXPECT_GT(brightPixels(user, 340, 150, 940, 215), 150) << "the title";
    EXPECT_GT(pixelsNear(user, 500, 470, 780, 540, kAmber), 8000) << "the enter button";
    EXPECT_GT(pixelsNear(user, 400, 292, 880, 350, {237, 240, 247}, 20), 20000) << "the input field";

    const Bitmap notice = Bitmap::loadPng(noticeShot);
    ASSERT_EQ(notice.width, 1280);
    // The notice's framed card over the dimmed menu, with its text and the amber retry button.
    EXPECT_GT(pixelsNear(notice, 257, 160, 263, 560, kAmber), 300) << "the card's left edge";
    EXPECT_GT(brightPixels(notice, 320, 220, 960, 340), 200) << "the notice's text";
    EXPECT_GT(pixelsNear(notice, 500, 460, 780, 520, kAmber), 8000) << "the retry button";
  }
}

}  // namespace
