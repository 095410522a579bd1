// The version check with a version endpoint that answers what each case needs (real HTTPS with
// the local certificates): the version rule, the room size it passes on, and answers that are
// too short, undecryptable or never come.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "protocol/account/ServerResponseMessageVersion.h"
#include "screens/popUpManager.h"
#include "support/HttpsServer.h"
#include "support/LinkWorld.h"
#include "support/ScriptedGameServer.h"

using namespace accounttest;
using account::ConnectionState;

namespace {

// Starts a device against a local version endpoint and a scripted game server, then reads the
// outcome from its pop-ups and its connection state. A test sets the endpoint's answer before it
// creates the device, then runs the world with that device until the expected state shows. The
// answer is shared between the test and the HTTPS handler, so both sides take the mutex. The last
// two tests point the device at another address, where a version answer never comes.
class VersionCheckTest : public ::testing::Test {
 protected:
  LinkWorld world{false};
  // The mutex and the answer stand before the HTTPS server whose handler uses them, so they are
  // built earlier and destroyed later than it.
  std::mutex mutex;
  std::string answer;  ///< the body the version endpoint sends
  testsupport::HttpsServer version{world.server.env().dir / "tls/server.crt", world.server.env().dir / "tls/server.key",
                                   [this](const std::string&, const std::string&) {
                                     std::lock_guard lock(mutex);
                                     return answer;
                                   }};
  ScriptedGameServer game{world.server.codec(), [](const account::ServerRequestMessage&) {
                            return ScriptedGameServer::text("3");
                          }};

  // Encrypts with the account server's own cipher, which lets the device read the answer as a real
  // one.
  void answerWith(const account::ServerResponseMessageVersion& v) {
    std::lock_guard lock(mutex);
    answer = world.server.codec().cipher().encrypt(v.toJson());
  }
  // Sends the body as it is, for answers the cipher would not produce.
  void answerRaw(std::string body) {
    std::lock_guard lock(mutex);
    answer = std::move(body);
  }

  // An empty versionUrl means the fixture's own endpoint, on the port it was given. The timer is
  // the start-up limit; a test that waits for that limit passes a shorter one.
  std::unique_ptr<engine::Device> device(std::string versionUrl = {}, std::chrono::milliseconds timer = std::chrono::seconds(30)) {
    DeviceSetup setup;
    setup.storedUsername = "Vera";
    setup.lifeCycleInit = timer;
    setup.config = {{"client.version_url", versionUrl.empty() ? "https://127.0.0.1:" + std::to_string(version.port()) + "/version" : versionUrl},
                    {"client.game_server_port", std::to_string(game.port())}};
    return world.device(setup);
  }
};

TEST_F(VersionCheckTest, AClientOlderThanTheLowestVersionIsToldToUpdate) {
  struct Case {
    std::string lowest;
    bool outdated;
  };
  // An equal version is not outdated, but a longer one with the same leading parts ranks higher:
  // 4.2 lets the client in, 4.2.0 does not.
  for (const Case& c : {Case{"4.2.0", true}, Case{"4.3", true}, Case{"4.2", false}, Case{"4.1.9", false}}) {
    SCOPED_TRACE(c.lowest);
    account::ServerResponseMessageVersion v;
    v.appVersionAndroid = c.lowest;
    v.appVersioniOS = "9.9";  // parsed, never compared
    answerWith(v);
    auto d = device();
    // Waits for either ending, so a wrong one fails in the checks below instead of running into
    // the wait's limit.
    ASSERT_TRUE(world.until([&] { return popUps(*d).outdatedVersionPopUpVisible ||
                                         driver(*d).connectionState() == ConnectionState::connected; },
                            {d.get()}));
    EXPECT_EQ(popUps(*d).outdatedVersionPopUpVisible, c.outdated);
    EXPECT_EQ(driver(*d).connectionState() == ConnectionState::connected, !c.outdated);
  }
}

TEST_F(VersionCheckTest, HalfTheLargestRoomBecomesTheDefaultRoomSize) {
  struct Case {
    int32_t largest;
    const char* half;
  };
  // The half is rounded down and kept as text: 15 gives "7" and 255 gives "127".
  for (const Case& c : {Case{15, "7"}, Case{2, "1"}, Case{255, "127"}}) {
    account::ServerResponseMessageVersion v;
    v.appVersionAndroid = v.appVersioniOS = "4.2";
    v.maxNumOfPlayerInRoom = c.largest;
    answerWith(v);
    auto d = device();
    // The text is empty until the version answer has been handled, so a filled one marks its
    // arrival.
    ASSERT_TRUE(world.until([&] { return !account::UserInformationManager::shared(*d).defaultNumberOfPlayers.empty(); }, {d.get()}));
    EXPECT_EQ(account::UserInformationManager::shared(*d).defaultNumberOfPlayers, c.half);
    ASSERT_TRUE(driver(*d).globalGameDataReceivedFromServer);
    EXPECT_TRUE(driver(*d).globalGameDataReceivedFromServer->kickStatus);
  }
}

TEST_F(VersionCheckTest, AShortAnswerIsNoConnectivityAtOnce) {
  // Five bytes, one below the six from which an answer goes on to decryption.
  answerRaw("short");
  auto d = device();
  ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}));
  EXPECT_NE(driver(*d).connectionState(), ConnectionState::connected);
}

TEST_F(VersionCheckTest, AnAnswerThatDoesNotDecryptLeavesItToTheStartUpTimer) {
  answerRaw("0123456789ab");  // six bytes or more, not whole cipher blocks
  auto d = device({}, std::chrono::milliseconds(2500));
  // One second is well inside the 2.5 second timer, so a notice seen here would have come from the
  // answer itself.
  world.run(1, {d.get()});
  EXPECT_FALSE(popUps(*d).noConectivityPopUpVisible);
  EXPECT_EQ(driver(*d).connectionState(), ConnectionState::notInitilized) << "nothing connects";
  ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}, std::chrono::seconds(10)));
}

TEST_F(VersionCheckTest, AVersionServerThatNeverAnswersTimesOutAfterTenSeconds) {
  // Takes the connection and never says a word.
  boost::asio::io_context io;
  // Port 0 lets the system pick a free one. The system completes the TCP connection for a
  // listening socket even though nothing calls accept, so the client connects and then waits for a
  // TLS reply.
  boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  auto d = device("https://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/version");
  // Gets the request under way before the clock is moved.
  world.run(0.5, {d.get()});
  LinkWorld::jump(*d, 9);
  EXPECT_FALSE(popUps(*d).noConectivityPopUpVisible);
  // About 9.5 seconds had passed before this jump and 11 after it, which crosses the ten second
  // limit but stays far below the 30 second start-up timer, so that timer cannot be what raises
  // the notice.
  LinkWorld::jump(*d, 1.5);
  ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}));
  EXPECT_EQ(status(*d), account::AuthStatus::NotAuthenticated);
}

TEST_F(VersionCheckTest, NoVersionServerAtAllIsNoConnectivity) {
  // Nothing listens on a port that was just found free, so the connection fails instead of
  // waiting.
  auto d = device("https://127.0.0.1:" + std::to_string(testsupport::freeTcpPort()) + "/version");
  ASSERT_TRUE(world.until([&] { return popUps(*d).noConectivityPopUpVisible; }, {d.get()}));
  EXPECT_EQ(status(*d), account::AuthStatus::NotAuthenticated);
  EXPECT_FALSE(loadingShown(*d));
}

}  // namespace
