// The brakora-rooms program: it reads its port from the configuration (or the command line),
// serves real clients on loopback and tells them when it stops.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/Process.h"
#include "support/RoomsHarness.h"
#include "support/TestSupport.h"

using namespace realtimetest;

namespace {

TEST(BrakoraRoomsTest, ServesClientsOnItsConfiguredPortAndSaysGoodbye) {
  testsupport::TempDir dir("brakora-rooms-program");
  auto env = testsupport::makeLocalEnv(dir.path());
  const uint16_t port = testsupport::freeUdpPort();
  testsupport::Process rooms(testsupport::binDir() / "brakora-rooms",
                             {"--config", env.configFile.string(), "--port", std::to_string(port)}, dir / "rooms.log");
  ASSERT_TRUE(rooms.waitForLog(fmt::format("listening on UDP 127.0.0.1:{}", port))) << rooms.log();

  RoomsHarness h;  // its own in-process server stays unused
  Phone& ann = h.addPhone("ann", [&](realtime::ClientSettings& s) { s.port = port; });
  Phone& bob = h.addPhone("bob", [&](realtime::ClientSettings& s) { s.port = port; });
  h.createRoom(ann, "Zelvan 5");
  h.joinRoom(bob, "Zelvan 5");
  ASSERT_TRUE(h.until([&] { return ann.reports.has("playerEntered 2 bob"); }));

  EXPECT_EQ(rooms.stop(SIGTERM), 0) << rooms.log();
  ASSERT_TRUE(h.until([&] { return ann.reports.has("disconnected ServerShutdown"); }));
  EXPECT_NE(rooms.log().find("room 'Zelvan 5' created"), std::string::npos);
}

TEST(BrakoraRoomsTest, ABadConfigurationStopsItWithAClearError) {
  testsupport::TempDir dir("brakora-rooms-config");
  testsupport::writeFile(dir / "bad.toml", "[rooms]\nport = \"fifty\"\n");
  testsupport::Process rooms(testsupport::binDir() / "brakora-rooms", {"--config", (dir / "bad.toml").string()},
                             dir / "rooms.log");
  EXPECT_EQ(rooms.wait(std::chrono::seconds(10)), 2);
  EXPECT_NE(rooms.log().find("configuration error"), std::string::npos) << rooms.log();
  EXPECT_NE(rooms.log().find("rooms.port"), std::string::npos) << rooms.log();
}

}  // namespace
