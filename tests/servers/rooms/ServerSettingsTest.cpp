// The room server's settings from the configuration's [rooms] section (the directory of several
// nodes included), and the values it refuses.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Config.h"
#include "servers/rooms/ServerSettings.h"

namespace {

TEST(ServerSettingsTest, ComeFromTheRoomsSectionAndRefuseNonsense) {
  // Each value differs from what it is checked against by default, as with port 6000 against 5055,
  // so a key that was ignored would show.
  auto s = roomserver::ServerSettings::fromConfig(engine::Config::fromString(
      "[rooms]\nlisten = \"0.0.0.0\"\nport = 6000\nmax_room_players = 20\npeer_timeout_ms = 3000\n"));
  EXPECT_EQ(s.listen, "0.0.0.0");
  EXPECT_EQ(s.port, 6000);
  EXPECT_EQ(s.maxRoomPlayers, 20u);
  EXPECT_EQ(s.peerTimeoutMs, 3000u);
  EXPECT_EQ(roomserver::ServerSettings::fromConfig(engine::Config()).port, 5055) << "the default port";
  // Values must be refused, not converted: 70000 cut to 16 bits would quietly become port 4464,
  // and -1 read as unsigned would be an enormous rate.
  for (const char* bad : {"[rooms]\nport = 70000\n", "[rooms]\nport = \"x\"\n", "[rooms]\nmax_room_players = 0\n",
                          "[rooms]\nmessages_per_second = -1\n",
                          // more peer slots than one ENet host has (4095)
                          "[rooms]\nmax_peers = 2000\nmax_half_open = 2048\n"})
    EXPECT_THROW(roomserver::ServerSettings::fromConfig(engine::Config::fromString(bad)), engine::ConfigError) << bad;
}

TEST(ServerSettingsTest, ADirectoryNeedsItsKeyAnAddressAndAPlaceToBeReached) {
  // The key is written as 64 hex digits, two to a byte, which gives the 32 bytes checked below.
  const std::string key = "[keys]\njoin_ticket_key = \"" + std::string(64, 'a') + "\"\n";
  auto s = roomserver::ServerSettings::fromConfig(
      engine::Config::fromString(key + "[rooms]\ndirectory = \"redis://10.0.0.5:6380/2\"\nnode_id = \"a\"\n"));
  EXPECT_EQ(s.directory, "redis://10.0.0.5:6380/2");
  EXPECT_EQ(s.joinTicketKey.size(), 32u);
  EXPECT_TRUE(roomserver::ServerSettings::fromConfig(engine::Config()).directory.empty()) << "alone by default";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case bad[] = {
      {"no ticket key", "[rooms]\ndirectory = \"redis://127.0.0.1\"\n"},
      {"not a redis address", key + "[rooms]\ndirectory = \"http://127.0.0.1\"\n"},
      {"every interface and no public host", key + "[rooms]\nlisten = \"0.0.0.0\"\ndirectory = \"redis://h\"\n"},
      {"a time to live under two refreshes",
       key + "[rooms]\ndirectory = \"redis://h\"\ndirectory_refresh_ms = 1000\ndirectory_ttl_ms = 1500\n"},
  };
  for (const auto& c : bad)
    EXPECT_THROW(roomserver::ServerSettings::fromConfig(engine::Config::fromString(c.text)), engine::ConfigError)
        << c.what;
}

}  // namespace
