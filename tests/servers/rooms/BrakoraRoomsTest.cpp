// The brakora-rooms program: it reads its port from the configuration (or the command line),
// serves real clients on loopback and tells them when it stops.
#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "support/HandshakeFlood.h"
#include "support/RawPeer.h"
#include "support/Process.h"
#include "support/RoomsHarness.h"
#include "support/TestSupport.h"

using namespace realtimetest;
namespace pr = realtime::protocol;

namespace {

// brakora-rooms with a configuration of its own, on a free port.
struct RoomsProgram {
  // `roomsSettings`: lines put at the top of the configuration's [rooms] section.
  explicit RoomsProgram(const char* name, const std::string& roomsSettings = "")
      : dir(name),
        env(withRoomsSettings(testsupport::makeLocalEnv(dir.path()), roomsSettings)),
        port(testsupport::freeUdpPort()),
        rooms(testsupport::binDir() / "brakora-rooms",
              {"--config", env.configFile.string(), "--port", std::to_string(port)}, dir / "rooms.log") {}
  bool listening() { return rooms.waitForLog(fmt::format("listening on UDP 127.0.0.1:{}", port)); }
  static testsupport::LocalEnv withRoomsSettings(testsupport::LocalEnv env, const std::string& lines) {
    if (lines.empty()) return env;
    std::string config = testsupport::readFile(env.configFile);
    config.replace(config.find("[rooms]\n"), 8, "[rooms]\n" + lines);
    testsupport::writeFile(env.configFile, config);
    return env;
  }

  testsupport::TempDir dir;
  testsupport::LocalEnv env;
  uint16_t port;
  testsupport::Process rooms;
};

TEST(BrakoraRoomsTest, ServesClientsOnItsConfiguredPortAndSaysGoodbye) {
  RoomsProgram program("brakora-rooms-program");
  ASSERT_TRUE(program.listening()) << program.rooms.log();
  auto& [dir, env, port, rooms] = program;

  RoomsHarness h;  // its own in-process server stays unused
  Phone& ann = h.addPhone("ann", [&](realtime::ClientSettings& s) { s.port = port; });
  Phone& bob = h.addPhone("bob", [&](realtime::ClientSettings& s) { s.port = port; });
  // Tickets as the account server of this configuration signs them.
  for (Phone* p : {&ann, &bob}) p->rt().setIdentityTicket(testsupport::identityTicket(env.config, p->name));
  h.createRoom(ann, "Zelvan 5");
  h.joinRoom(bob, "Zelvan 5");
  ASSERT_TRUE(h.until([&] { return ann.reports.has("playerEntered 2 bob"); }));

  EXPECT_EQ(rooms.stop(SIGTERM), 0) << rooms.log();
  ASSERT_TRUE(h.until([&] { return ann.reports.has("disconnected ServerShutdown"); }));
  EXPECT_NE(rooms.log().find("room 'Zelvan 5' created"), std::string::npos);
}

TEST(BrakoraRoomsTest, AKickedMemberWhoseDeviceIgnoresTheKickIsOutAllTheSame) {
  RoomsProgram program("brakora-rooms-kick");
  ASSERT_TRUE(program.listening()) << program.rooms.log();
  auto& [dir, env, port, rooms] = program;

  RoomsHarness h;
  Phone& ann = h.addPhone("ann", [&](realtime::ClientSettings& s) { s.port = port; });
  Phone& cid = h.addPhone("cid", [&](realtime::ClientSettings& s) { s.port = port; });
  for (Phone* p : {&ann, &cid}) p->rt().setIdentityTicket(testsupport::identityTicket(env.config, p->name));
  h.createRoom(ann, "Zelvan 6");
  h.joinRoom(cid, "Zelvan 6");
  // Mallory's device speaks the protocol by hand and does nothing with what it is told.
  RawPeer mallory(port);
  ASSERT_TRUE(h.until([&] { mallory.pump(); return mallory.connected; }));
  mallory.send(pr::Hello{.appVersion = "4.2", .nickname = "mallory",
                         .ticket = testsupport::identityTicket(env.config, "mallory")});
  mallory.send(pr::JoinRoom{.name = "Zelvan 6", .playerProperties = {}});
  ASSERT_TRUE(h.until([&] { mallory.pump(); return !mallory.all<pr::RoomJoined>().empty(); }));
  const int32_t malloryActor = mallory.all<pr::RoomJoined>().front().localActor;
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &cid}, 3); }));

  ASSERT_TRUE(ann.rt().kickPlayer(malloryActor));
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &cid}, 2); })) << rooms.log();
  // It goes on as if still in the room: its calls reach nobody, and it may not come back.
  mallory.send(pr::Rpc{.viewId = 1, .name = "receiveChatMessageRoom", .target = pr::RpcTarget::All,
                       .targetActor = 0, .args = {pr::Value("still here")}});
  mallory.send(pr::JoinRoom{.name = "Zelvan 6", .playerProperties = {}});
  ASSERT_TRUE(h.until([&] { mallory.pump(); return mallory.refused(pr::MessageType::JoinRoom, pr::Reason::KickedFromRoom); }));
  EXPECT_FALSE(mallory.all<pr::Kicked>().empty()) << "it was told, for what that is worth";
  // And Ann may not kick again before the cool-down.
  ASSERT_TRUE(cid.rt().inRoom());
  ASSERT_TRUE(ann.rt().kickPlayer(cid.rt().localActorId()));
  EXPECT_TRUE(h.until([&] { return ann.reports.has("kickFailed KickCooldown"); }));
  EXPECT_TRUE(cid.rt().inRoom());
  EXPECT_NE(rooms.log().find("kicked peer"), std::string::npos) << rooms.log();
}

TEST(BrakoraRoomsTest, ABurstOfHandshakesBehindARealOnePushesItNotOut) {
  // A real player's connect is answered, and before its answer comes back (a phone's round
  // trip) a burst of connects from other hosts arrives: as many as when every player comes
  // back at once after a restart, or a flood from a few hosts into a small budget.
  struct Burst {
    const char* what;
    const char* rooms;  ///< lines for the [rooms] section
    int sources, connects;
  };
  const Burst cases[] = {
      {"a thousand at once into the default budget", "", 40, 1000},
      {"a flood from a few hosts into a small budget", "max_half_open = 64\n", 12, 300},
  };
  for (const Burst& c : cases) {
    SCOPED_TRACE(c.what);
    RoomsProgram program("brakora-rooms-burst", c.rooms);
    ASSERT_TRUE(program.listening()) << program.rooms.log();
    auto& [dir, env, port, rooms] = program;

    RoomsHarness h;  // for its waits; its own server stays unused
    RawPeer ann(port, 0, "127.0.6.1");
    ann.flush();  // the connect goes out; its answer is read only after the burst
    testsupport::HandshakeFlood flood(port, c.sources, "127.0.7.");
    flood.send(c.connects);
    // The server reads its socket in order: once a connect sent after the burst is answered, it
    // has seen the whole burst.
    RawPeer late(port, 0, "127.0.6.2");
    ASSERT_TRUE(h.until([&] { return late.pump(), late.connected; })) << rooms.log();
    ASSERT_TRUE(h.until([&] { return ann.pump(), ann.connected; }));
    ann.send(pr::Hello{.appVersion = "4.2", .ticket = testsupport::identityTicket(env.config, "ann")});
    EXPECT_TRUE(h.until([&] { return ann.pump(), !ann.all<pr::Welcome>().empty(); }, 5))
        << "the server dropped ann's handshake for the burst's";
  }
}

// Ann's car: a hand-spoken creator streams its view every tick; Mallory, who nobody let drive it,
// tries to seize it, and Bob, whom Ann lets drive, takes it. Each takes only what it was granted.
TEST(BrakoraRoomsTest, OnlyTheMemberTheCreatorGrantedTakesAViewOver) {
  RoomsProgram program("brakora-rooms-takeover");
  ASSERT_TRUE(program.listening()) << program.rooms.log();
  auto& [dir, env, port, rooms] = program;

  RoomsHarness h;  // for its stepping only
  RawPeer ann(port), bob(port), mallory(port);
  std::map<std::string, int32_t> actor;
  for (auto [peer, name] : {std::pair{&ann, "ann"}, {&bob, "bob"}, {&mallory, "mallory"}}) {
    ASSERT_TRUE(h.until([&] { peer->pump(); return peer->connected; }));
    peer->send(pr::Hello{.appVersion = "4.2", .nickname = name, .ticket = testsupport::identityTicket(env.config, name)});
    if (peer == &ann) peer->send(pr::CreateRoom{.name = "Zelvan 7", .options = {}, .playerProperties = {}});
    else peer->send(pr::JoinRoom{.name = "Zelvan 7", .playerProperties = {}});
    ASSERT_TRUE(h.until([&] { peer->pump(); return !peer->all<pr::RoomJoined>().empty(); })) << rooms.log();
    actor[name] = peer->all<pr::RoomJoined>().front().localActor;
  }
  const int32_t car = actor["ann"] * pr::kViewsPerActor + 1, seat = car + 1;
  ann.send(pr::Instantiate{.templateName = "MiaMelodic2017_17", .position = {}, .rotation = {1, 0, 0, 0},
                           .viewIds = {car, seat}});
  uint8_t tick = 0;
  auto annStreams = [&] { ann.send(pr::StreamTick{.entries = {pr::StreamEntry{car, {++tick}}}}); };
  auto owner = [](RawPeer& p, int32_t view) {
    int32_t o = 0;
    for (const auto& m : p.all<pr::OwnerChanged>())
      if (m.viewId == view) o = m.owner;
    return o;
  };
  auto refusedTo = [&](RawPeer& p) {
    return h.until([&] { annStreams(); p.pump(); return p.refused(pr::MessageType::TransferOwnership,
                                                                      pr::Reason::NotAllowed); });
  };

  // Without a grant, Mallory is refused, told so, and Ann keeps the car and goes on streaming.
  ASSERT_TRUE(h.until([&] { mallory.pump(); return !mallory.all<pr::Instantiated>().empty(); }));
  mallory.send(pr::TransferOwnership{.viewId = car, .owner = actor["mallory"]});
  ASSERT_TRUE(refusedTo(mallory)) << rooms.log();
  EXPECT_TRUE(rooms.waitForLog(fmt::format("refused takeover of view {} by actor {}", car, actor["mallory"])));
  mallory.received.clear();
  ASSERT_TRUE(h.until([&] { annStreams(); mallory.pump(); return mallory.all<pr::StreamTick>().size() >= 3; }));
  ann.pump();
  EXPECT_EQ(owner(ann, car), 0) << "nobody heard of a new owner";
  // Nor may Mallory grant herself a takeover of a view she did not make.
  mallory.send(pr::AllowTakeover{.viewId = car, .actor = actor["mallory"]});
  ASSERT_TRUE(h.until([&] { mallory.pump(); return mallory.refused(pr::MessageType::AllowTakeover, pr::Reason::NotAllowed); }));

  // Ann's messages reach the service in order, Bob's on a connection of their own: once Bob hears
  // of a property Ann set after her grant (or its withdrawal), the service has applied it and
  // Bob's request cannot overtake it.
  int marks = 0;
  auto annGrants = [&](int32_t to) {
    ann.send(pr::AllowTakeover{.viewId = car, .actor = to});
    const std::string mark = "mark" + std::to_string(++marks);
    ann.send(pr::SetPlayerProperties{.properties = {{mark, realtime::Value(std::string("x"))}}});
    return h.until([&] {
      bob.pump();
      for (const auto& p : bob.all<pr::PlayerProperties>())
        if (p.actor == actor["ann"] && p.changed.count(mark)) return true;
      return false;
    });
  };

  // Ann lets Bob drive: he takes the car's view, the one granted, and not the seat beside it.
  ASSERT_TRUE(annGrants(actor["bob"]));
  bob.send(pr::TransferOwnership{.viewId = car, .owner = actor["bob"]});
  ASSERT_TRUE(h.until([&] { ann.pump(); mallory.pump(); return owner(ann, car) == actor["bob"] &&
                                                               owner(mallory, car) == actor["bob"]; })) << rooms.log();
  bob.send(pr::TransferOwnership{.viewId = seat, .owner = actor["bob"]});
  ASSERT_TRUE(refusedTo(bob));
  // The grant is Bob's alone: Mallory still cannot, and Bob may hand the car only back to Ann.
  mallory.received.clear();
  mallory.send(pr::TransferOwnership{.viewId = car, .owner = actor["mallory"]});
  ASSERT_TRUE(refusedTo(mallory));
  bob.received.clear();
  bob.send(pr::TransferOwnership{.viewId = car, .owner = actor["mallory"]});
  ASSERT_TRUE(refusedTo(bob));
  bob.send(pr::TransferOwnership{.viewId = car, .owner = actor["ann"]});
  ASSERT_TRUE(h.until([&] { mallory.pump(); return owner(mallory, car) == actor["ann"]; }));
  // Withdrawn, the grant takes nothing more.
  ASSERT_TRUE(annGrants(0));
  bob.received.clear();
  bob.send(pr::TransferOwnership{.viewId = car, .owner = actor["bob"]});
  ASSERT_TRUE(refusedTo(bob));
}

TEST(BrakoraRoomsTest, ABadConfigurationStopsItWithAClearError) {
  testsupport::TempDir dir("brakora-rooms-config");
  struct Bad {
    const char* text;
    std::string names;  ///< what the error names
  };
  const Bad cases[] = {
      {"[rooms]\nport = \"fifty\"\n", "rooms.port"},
      {"[rooms]\nport = 0\n", "keys.room_ticket_key"},                    // no identity ticket key
      {"[keys]\nroom_ticket_key = \"abcd\"\n", "keys.room_ticket_key"},  // too short to sign with
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::writeFile(dir / "bad.toml", c.text);
    testsupport::Process rooms(testsupport::binDir() / "brakora-rooms", {"--config", (dir / "bad.toml").string()},
                               dir / "rooms.log");
    EXPECT_EQ(rooms.wait(std::chrono::seconds(10)), 2);
    EXPECT_NE(rooms.log().find("configuration error"), std::string::npos) << rooms.log();
    EXPECT_NE(rooms.log().find(c.names), std::string::npos) << rooms.log();
  }
}

}  // namespace
