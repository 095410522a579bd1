// The client program into a room end to end: brakora-account and brakora-rooms on loopback, and
// brakora processes with their own data folders that claim a name, then press the landing menu's
// room buttons through the room bots. Players of the nearest-room button meet in one room and
// each writes the other's join notice; the room browser's bot makes a room that the next one finds;
// the drive bot takes the nearest room, walks to the player's own car, gets in through its seat and
// drifts it for coins, and a ride bot rides along in its passenger seat; two chat bots
// talk in one room, one in Arabic and one in English; the kick bot pays to kick a player, who
// lands on the menu with the notice; the way-back bot takes the nearest room and leaves it for the
// landing menu through the settings window, and the player who stays sees it go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <thread>

#include "protocol/account/UserInformationSentSerializable.h"
#include "support/AccountServerFixture.h"
#include "support/Process.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

class RoomsEndToEndTest : public ::testing::Test {
 protected:
  RoomsEndToEndTest() {
    server.start();
    rooms = server.startRooms(dir / "rooms.log");
  }

  // A client process (its log in NAME.log, numbered by run); the test ends it (see kClientSeconds).
  std::unique_ptr<testsupport::Process> client(const std::string& name, const std::string& bot) {
    const auto log = dir / (name + "-" + std::to_string(++runs) + ".log");
    return std::make_unique<testsupport::Process>(
        testsupport::binDir() / "brakora",
        std::vector<std::string>{"--headless", "--seconds", std::to_string(testsupport::kClientSeconds), "--bot", bot,
                                 "--config", server.env().configFile.string(), "--data-dir", (dir / name).string()},
        log);
  }
  // The player's name is claimed once; later runs of the same data folder log in with it.
  void claim(const std::string& name) {
    testsupport::writeFile(dir / name / "settings.json", R"({"values": {"skipTut": {"i": 1}}, "version": 1})");
    auto c = client(name, "claim:" + name);
    ASSERT_TRUE(c->waitForLog("authenticationStatus: Authenticated", testsupport::kClientWait)) << c->log();
    c->stop();
  }
  static std::string roomOf(const testsupport::Process& p) {
    const std::string log = p.log();
    const std::string mark = "bot: in room '";
    const auto at = log.find(mark);
    if (at == std::string::npos) return {};
    return log.substr(at + mark.size(), log.find('\'', at + mark.size()) - at - mark.size());
  }

  accounttest::AccountServerFixture server{accounttest::Backend::Sqlite};
  testsupport::TempDir dir{"brakora-rooms-e2e"};
  std::unique_ptr<testsupport::Process> rooms;
  int runs = 0;
};

TEST_F(RoomsEndToEndTest, TwoNearestRoomPlayersMeetInOneRoomAndEachLogsTheOthersJoinNotice) {
  claim("alice");
  claim("bob");
  // Alice is first: no room has space, so her client makes one.
  auto alice = client("alice", "nearest-room");
  ASSERT_TRUE(alice->waitForLog("bot: in room '", testsupport::kClientWait)) << alice->log();
  auto bob = client("bob", "nearest-room");
  ASSERT_TRUE(bob->waitForLog("bot: in room '", testsupport::kClientWait)) << bob->log();
  EXPECT_EQ(roomOf(*bob), roomOf(*alice));
  EXPECT_EQ(roomOf(*alice).rfind("Zelvan ", 0), 0u) << roomOf(*alice);
  EXPECT_TRUE(alice->waitForLog("Chat notice: bob joined the room", testsupport::kClientWait)) << alice->log();
  EXPECT_NE(bob->log().find("Chat notice: bob joined the room"), std::string::npos) << "its own notice";

  // Alice's client ends; she comes back into the room Bob holds, and Bob's client says so.
  EXPECT_EQ(alice->stop(SIGTERM, testsupport::kClientWait), 0) << alice->log();
  EXPECT_TRUE(bob->waitForLog("Chat notice: alice left the room", testsupport::kClientWait)) << bob->log();
  auto aliceAgain = client("alice", "nearest-room");
  ASSERT_TRUE(aliceAgain->waitForLog("bot: in room '", testsupport::kClientWait)) << aliceAgain->log();
  EXPECT_EQ(roomOf(*aliceAgain), roomOf(*bob));
  EXPECT_TRUE(bob->waitForLog("Chat notice: alice joined the room", testsupport::kClientWait)) << bob->log();
}

TEST_F(RoomsEndToEndTest, TheRoomBrowserBotMakesARoomThatTheNextOneFindsAndJoins) {
  claim("carol");
  claim("dave");
  auto carol = client("carol", "choose-room:Dunes");
  ASSERT_TRUE(carol->waitForLog("bot: in room '", testsupport::kClientWait)) << carol->log();
  EXPECT_NE(carol->log().find("bot: creating the room 'Dunes'"), std::string::npos) << carol->log();
  EXPECT_EQ(roomOf(*carol), " Dunes") << "a room made in the browser: every word behind a blank";
  auto dave = client("dave", "choose-room:dunes");
  ASSERT_TRUE(dave->waitForLog("bot: in room '", testsupport::kClientWait)) << dave->log();
  EXPECT_NE(dave->log().find("bot: joining a listed room matching 'dunes'"), std::string::npos) << dave->log();
  EXPECT_EQ(roomOf(*dave), " Dunes");
  EXPECT_TRUE(carol->waitForLog("Chat notice: dave joined the room", testsupport::kClientWait)) << carol->log();
}

TEST_F(RoomsEndToEndTest, TwoChatBotsTalkInOneRoomInArabicAndInEnglish) {
  claim("hala");
  claim("jack");
  const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85";  // مرحبا بكم
  auto hala = client("hala", "chat:" + arabic);
  ASSERT_TRUE(hala->waitForLog("bot: in room '", 40s)) << hala->log();
  auto jack = client("jack", "chat:good evening");
  ASSERT_TRUE(jack->waitForLog("bot: in room '", 40s)) << jack->log();
  // Each says its line once the other is there; both hear both (the filter puts a blank in front).
  for (auto* p : {hala.get(), jack.get()}) {
    EXPECT_TRUE(p->waitForLog("Chat: hala: " + arabic, 40s)) << p->log();
    EXPECT_TRUE(p->waitForLog("Chat: jack: good evening", 40s)) << p->log();
  }
  EXPECT_NE(hala->log().find("bot: sent the chat line '" + arabic + "'"), std::string::npos);
  hala->stop();
  jack->stop();
}

TEST_F(RoomsEndToEndTest, TheKickBotPaysToKickAPlayerWhoLandsOnTheMenuWithTheNotice) {
  claim("kara");
  claim("lulu");
  // Kara has saved up for a kick (an operator's credit: a store may not raise coins past what play pays).
  constexpr int32_t kSaved = 15000, kKickPrice = 10000;
  {
    std::string out;
    ASSERT_EQ(server.admin({"credit", "kara", "coins", std::to_string(kSaved)}, &out), 0) << out;
  }
  const int32_t before = server.connect().getRecord("kara").coin;
  ASSERT_GE(before, kKickPrice);
  auto lulu = client("lulu", "nearest-room");
  ASSERT_TRUE(lulu->waitForLog("bot: in room '", 40s)) << lulu->log();
  auto kara = client("kara", "kick:lulu");
  ASSERT_TRUE(kara->waitForLog("bot: in room '", 40s)) << kara->log();
  ASSERT_TRUE(kara->waitForLog("bot: paid to kick lulu", 40s)) << kara->log();
  EXPECT_TRUE(lulu->waitForLog("Kicked out of the room by kara", 20s)) << lulu->log() << kara->log();
  EXPECT_TRUE(lulu->waitForLog("Kicked-out notice: kara", 20s)) << lulu->log();
  // The price is spent on the server's record once the payment's sync has gone.
  const auto coins = [&] {
    std::string record;
    server.admin({"player", "kara"}, &record);
    return record;
  };
  bool spent = false;
  for (int i = 0; i < 40 && !spent; ++i) {
    spent = coins().find("coin = " + std::to_string(before - kKickPrice) + "\n") != std::string::npos;
    if (!spent) std::this_thread::sleep_for(500ms);
  }
  EXPECT_TRUE(spent) << coins() << kara->log();
  kara->stop();
  lulu->stop();
}

TEST_F(RoomsEndToEndTest, TheBackToMenuBotLeavesTheRoomForTheMenuAndTheOtherPlayerSeesItGo) {
  claim("fay");
  claim("gus");
  auto gus = client("gus", "nearest-room");
  ASSERT_TRUE(gus->waitForLog("bot: in room '", 40s)) << gus->log();
  auto fay = client("fay", "back-to-menu");
  ASSERT_TRUE(fay->waitForLog("bot: in room '", 40s)) << fay->log();
  EXPECT_EQ(roomOf(*fay), roomOf(*gus));
  ASSERT_TRUE(fay->waitForLog("bot: back on the landing menu; the room is left", 30s)) << fay->log();
  const std::string log = fay->log();
  const auto settings = log.find("bot: pressed the dashboard's settings button");
  const auto button = log.find("bot: pressed '", settings == std::string::npos ? 0 : settings);
  EXPECT_NE(settings, std::string::npos) << log;
  EXPECT_NE(button, std::string::npos) << "the settings window's main-menu button: " << log;
  EXPECT_TRUE(gus->waitForLog("Chat notice: fay left the room", 30s)) << gus->log();
  // Fay's client is still running, on the menu: the leave came from her own button, not her end.
  EXPECT_TRUE(fay->running()) << fay->log();
  fay->stop();
  gus->stop();
}

TEST_F(RoomsEndToEndTest, TheDriveBotTakesTheNearestRoomAndDriftsItsOwnCarForCoins) {
  claim("erin");
  auto erin = client("erin", "drive");
  ASSERT_TRUE(erin->waitForLog("bot: in room '", testsupport::kClientWait)) << erin->log();
  ASSERT_TRUE(erin->waitForLog("Drive bot: driving toyotaHilux1990_2", testsupport::kClientWait)) << erin->log();
  // The first slide ends with its score and the coins the record holds.
  ASSERT_TRUE(erin->waitForLog("Drive bot: drift 1 caught", testsupport::kClientWait)) << erin->log();
  const std::string log = erin->log();
  const auto at = log.find("Drive bot: drift 1 caught; best chain ");
  ASSERT_NE(at, std::string::npos) << log;
  int points = 0, coins = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + at, "Drive bot: drift 1 caught; best chain %d points, %d coins", &points, &coins), 2);
  EXPECT_GE(points, 10);
  EXPECT_GE(coins, 1);
  erin->stop();
}

TEST_F(RoomsEndToEndTest, TheDriveBotGetsInThroughItsSeatAndTheRideBotRidesAlong) {
  claim("erin");
  claim("finn");
  auto erin = client("erin", "drive");
  ASSERT_TRUE(erin->waitForLog("bot: in room '", testsupport::kClientWait)) << erin->log();
  auto finn = client("finn", "ride:erin");
  // Erin walks to her own locked car, gets in, leaves it open and gets back in to wait.
  ASSERT_TRUE(erin->waitForLog("Seat bot: seated as the driver", testsupport::kClientWait)) << erin->log();
  ASSERT_TRUE(erin->waitForLog("Seat bot: answered no to the lock question", testsupport::kClientWait)) << erin->log();
  ASSERT_TRUE(erin->waitForLog("the car is left open", testsupport::kClientWait)) << erin->log();
  ASSERT_TRUE(erin->waitForLog("Seat bot: at the wheel; waiting", testsupport::kClientWait)) << erin->log();
  // Finn walks to her passenger door and is seated there (her driver seat is taken).
  ASSERT_TRUE(finn->waitForLog("Seat bot: seated as the passenger", testsupport::kClientWait)) << finn->log();
  ASSERT_TRUE(erin->waitForLog("Seat bot: a passenger is in; driving off", testsupport::kClientWait)) << erin->log();
  ASSERT_TRUE(erin->waitForLog("Drive bot: drift 1 caught", testsupport::kClientWait)) << erin->log();
  erin->stop();
  finn->stop();
  // The car moved under Finn: his riding lines span tens of metres.
  std::vector<std::pair<float, float>> at;
  const std::string log = finn->log();
  for (size_t p = log.find("riding: car at "); p != std::string::npos; p = log.find("riding: car at ", p + 1)) {
    float x = 0, z = 0;
    if (std::sscanf(log.c_str() + p, "riding: car at %f,%f", &x, &z) == 2) at.emplace_back(x, z);
  }
  ASSERT_GE(at.size(), 3u) << log;
  float farthest = 0;
  for (const auto& [x, z] : at) farthest = std::max(farthest, std::hypot(x - at.front().first, z - at.front().second));
  EXPECT_GT(farthest, 30.0f) << log;
}

}  // namespace

// A UDP port looked up as free may be taken before the rooms server binds it (by another test's
// server on a port the system chose): the server then starts on another port, and the players'
// clients go there (they went to the old port, and another test's server, once).
TEST_F(RoomsEndToEndTest, PlayersFindARoomsServerThatMovedOffATakenPort) {
  ASSERT_EQ(rooms->stop(SIGTERM), 0) << rooms->log();
  const uint16_t taken = server.env().roomsPort;
  const testsupport::PortHolder holder(testsupport::PortHolder::Kind::Udp, taken);
  rooms = server.startRooms(dir / "rooms-moved.log");
  EXPECT_NE(server.env().roomsPort, taken);
  claim("erin");
  auto erin = client("erin", "nearest-room");
  EXPECT_TRUE(erin->waitForLog("bot: in room '", testsupport::kClientWait)) << erin->log();
}
