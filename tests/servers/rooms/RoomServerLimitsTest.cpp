// What a peer that never becomes a player may hold of the room server, and what a long-lived
// room runs out of: floods of handshakes (their sources may be forged), connections that never
// say hello and many connections from one address must not keep a real player out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/HandshakeFlood.h"
#include "support/RawPeer.h"
#include "support/RoomsHarness.h"

using namespace realtimetest;
using testsupport::HandshakeFlood;
namespace pr = realtime::protocol;

namespace {

roomserver::ServerSettings smallServer() {
  auto s = RoomsHarness::defaultServerSettings();
  s.maxPeers = 8;
  s.maxHalfOpen = 64;
  s.maxUngreeted = 4;
  return s;
}

TEST(RoomServerLimits, AFloodOfHandshakesThatNeverFinishKeepsNoPlayerOut) {
  RoomsHarness h(smallServer());
  HandshakeFlood flood(h.port(), 32, "127.0.3.");
  for (int i = 0; i < 4; ++i) flood.send(150), h.step();  // far more than every slot the server has
  // A connect lost in the flood is sent again after a second or more: give it the time.
  Phone& ann = h.addPhone("ann", [](realtime::ClientSettings& s) { s.connectTimeoutMs = 10000; });
  ASSERT_TRUE(ann.rt().connect("4.2"));
  ASSERT_TRUE(h.until([&] {
    // And it goes on while the player connects, though slower than the budget fills in one
    // round (a handshake here takes a round; on a phone, a round trip).
    flood.send(20);
    return ann.rt().state() == realtime::ClientState::ConnectedToMaster;
  }, 20));
  const auto stats = h.server().stats();
  EXPECT_GT(stats.handshakesDropped, 0u);
  EXPECT_LE(stats.halfOpen, 64u);
}

TEST(RoomServerLimits, ConnectionsThatNeverSayHelloMakeRoomForPlayersAndGoAtTheirDeadline) {
  auto settings = smallServer();
  settings.helloDeadlineMs = 1000;
  RoomsHarness h(settings);
  // More silent connections than the server had slots for, each from a host of its own.
  std::vector<std::unique_ptr<RawPeer>> silent;
  for (int i = 0; i < 30; ++i)
    silent.push_back(std::make_unique<RawPeer>(h.port(), 0, ("127.0.4." + std::to_string(i + 1)).c_str()));
  auto pumpAll = [&] {
    for (auto& s : silent) s->pump();
  };
  ASSERT_TRUE(h.until([&] { return pumpAll(), h.server().stats().ungreeted == 4; }));
  Phone& ann = h.addPhone("ann");
  ASSERT_TRUE(ann.rt().connect("4.2"));
  ASSERT_TRUE(h.until([&] { return pumpAll(), ann.rt().state() == realtime::ClientState::ConnectedToMaster; }, 10));
  ASSERT_TRUE(h.until([&] {
    pumpAll();
    return std::all_of(silent.begin(), silent.end(), [](const auto& s) { return s->disconnected || !s->connected; }) &&
           h.server().stats().ungreeted == 0;
  }, 20));
  for (const auto& s : silent) {
    if (s->connected) {
      EXPECT_EQ(s->disconnectReason, pr::Reason::TimedOut);
    }
  }
  EXPECT_TRUE(ann.rt().connected()) << "the player stays";
}

TEST(RoomServerLimits, OneAddressHoldsNoMoreThanItsShare) {
  auto settings = RoomsHarness::defaultServerSettings();
  settings.maxPeersPerAddress = 4;
  RoomsHarness h(settings);
  std::vector<std::unique_ptr<RawPeer>> crowd;
  for (int i = 0; i < 12; ++i) crowd.push_back(std::make_unique<RawPeer>(h.port(), 0, "127.0.5.1"));
  size_t greeted = 0;
  auto pumpAll = [&] {
    for (auto& c : crowd) {
      const bool was = c->connected;
      c->pump();
      if (!was && c->connected) c->send(pr::Hello{.appVersion = "4.2", .nickname = "crowd", .ticket = RoomsHarness::ticketFor("crowd")});
    }
    greeted = 0;
    for (auto& c : crowd) greeted += !c->all<pr::Welcome>().empty();
  };
  ASSERT_TRUE(h.until([&] { return pumpAll(), greeted == 4; }));
  Phone& ann = h.addPhone("ann");
  h.connect(ann);
  pumpAll();
  EXPECT_EQ(greeted, 4u) << "the others from that address are not answered";
  EXPECT_EQ(h.server().stats().peers, 5u);
}

TEST(RoomServerLimits, ALongLivedRoomGoesRoundItsActorIdsAndSkipsTheOnesInUse) {
  // A room whose ids end at 3 stands for one that has seen two million joins.
  auto settings = RoomsHarness::defaultServerSettings();
  settings.lastActor = 3;
  RoomsHarness h(settings);
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Phone& cid = h.addPhone("cid");
  h.createRoom(ann, "Old");
  h.joinRoom(bob, "Old");
  h.joinRoom(cid, "Old");
  bob.rt().instantiate("TestAvatar", {0, 0, 0}, engine::identityQuat());
  ASSERT_TRUE(h.until([&] { return ann.rt().findView(2001) != nullptr; }));
  ASSERT_TRUE(bob.rt().leaveRoom());
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &cid}, 2) && !ann.rt().findView(2001); }));

  Phone& dan = h.addPhone("dan");
  h.joinRoom(dan, "Old");
  ASSERT_TRUE(h.until([&] { return allSee({&ann, &cid, &dan}, 3); }));
  EXPECT_EQ(dan.rt().localActorId(), 2) << "1 and 3 are held; 2 is free again";
  for (Phone* p : {&ann, &cid, &dan}) {
    std::vector<std::string> players;
    for (const auto& q : p->rt().currentRoom()->players()) players.push_back(std::to_string(q.actorId) + " " + q.nickname);
    EXPECT_THAT(players, ::testing::ElementsAre("1 ann", "2 dan", "3 cid")) << p->name;
  }
  // The new holder of the id makes objects like anyone else.
  dan.rt().instantiate("TestAvatar", {0, 0, 0}, engine::identityQuat());
  ASSERT_TRUE(h.until([&] { return ann.rt().findView(2001) && cid.rt().findView(2001); }));
  EXPECT_EQ(ann.rt().findView(2001)->creatorActorId(), 2);
  // With every id held the room counts as full: a join is refused, never half made.
  Phone& eve = h.addPhone("eve");
  h.connect(eve);
  ASSERT_TRUE(eve.rt().joinRoom("Old"));
  ASSERT_TRUE(h.until([&] { return eve.reports.has("joinRoomFailed RoomFull"); }));
  EXPECT_TRUE(allSee({&ann, &cid, &dan}, 3));
}

}  // namespace
