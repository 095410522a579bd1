// The room server against a peer that speaks the protocol by hand: broken, oversized, foreign and
// impersonating messages cost only that peer, and honest players in the same room carry on.
#include <gtest/gtest.h>

#include <enet/enet.h>
#include <nlohmann/json.hpp>

#include "engine/base/Config.h"
#include "engine/core/Scene.h"
#include "protocol/realtime/Messages.h"
#include "protocol/ticket/SignedTicket.h"
#include "support/RawPeer.h"
#include "support/RoomsHarness.h"
#include "support/TestSupport.h"

using namespace realtimetest;
namespace pr = realtime::protocol;

namespace {

// Every test starts in one room whose actor ids follow the order of joining: ann is 1, bob is 2
// and the hand-driven peer, mallory, is 3. The tests write these numbers out, and view ids build
// on them: 1001 is ann's first view and 3001 would be mallory's. Changing the order in SetUp
// breaks those expectations.
class RoomServerTest : public ::testing::Test {
 protected:
  RoomsHarness h;
  Phone* ann = nullptr;
  Phone* bob = nullptr;
  // Declared after h, so it is destroyed first and its ENet host closes while the harness still
  // exists.
  std::unique_ptr<RawPeer> raw;
  std::vector<std::string> bobHeard;  ///< calls on bob's scene view: "name sender-actor"

  void SetUp() override {
    ann = &h.addPhone("ann");
    bob = &h.addPhone("bob");
    // Both phones get scene view 1 before the room exists, so a call on view 1 has a target on
    // each device: ann's copy sends in roomStillWorks, bob's receives.
    for (Phone* p : {ann, bob}) {
      auto* go = p->device->scenes().build(nlohmann::json::parse(
          R"({ "name": "Main Camera", "components": [ { "type": "NetworkView", "viewId": 1 } ] })"));
      auto* v = realtime::NetworkView::of(*go);
      if (p == bob)
        for (const char* name : {"receiveChatMessageRoom", "kickThisPlayer"})
          v->registerRpc(name, [this, name](const realtime::RpcCall& c) {
            bobHeard.push_back(std::string(name) + " " + std::to_string(c.sender.actorId));
          });
    }
    h.createRoom(*ann, "Zelvan 1");
    h.joinRoom(*bob, "Zelvan 1");
    raw = std::make_unique<RawPeer>(h.port());
    ASSERT_TRUE(until([&] { return raw->connected; }));
    // Sent without waiting for the Welcome: both messages go on the reliable channel, which keeps
    // their order, so the server reads the hello before the join.
    raw->send(pr::Hello{.appVersion = "4.2", .nickname = "mallory", .ticket = RoomsHarness::ticketFor("mallory")});
    raw->send(pr::JoinRoom{.name = "Zelvan 1"});
    // Waits for both sides: mallory has its RoomJoined, and ann and bob each count three players.
    // Otherwise a test could send before the room has settled.
    ASSERT_TRUE(until([&] { return !raw->all<pr::RoomJoined>().empty() && allSee({ann, bob}, 3); }));
  }

  // The raw peer moves only when pumped, so each round does it before asking done. Further raw
  // peers are not known here: a predicate that waits on one has to pump it itself.
  bool until(const std::function<bool()>& done, double seconds = 5) {
    return h.until([&] {
      raw->pump();
      return done();
    }, seconds);
  }
  // For checks that something did not happen: there is no event to wait for, so it runs a fixed
  // number of rounds and gives a wrong effect time to show.
  void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) h.step(), raw->pump();
  }
  // Ann's chat line reaches bob: the room still works.
  void roomStillWorks() {
    auto* annCamera = ann->rt().findView(1);
    // The count is taken before the call, so lines bob heard earlier cannot satisfy the wait. The
    // newest entry must then carry ann's id, 1, so a test that floods the same call has to let it
    // drain first.
    const size_t before = bobHeard.size();
    ASSERT_TRUE(annCamera->rpc("receiveChatMessageRoom", realtime::RpcTarget::All, "still here?"));
    ASSERT_TRUE(until([&] { return bobHeard.size() > before; }));
    EXPECT_EQ(bobHeard.back(), "receiveChatMessageRoom 1");
  }
};

// Puts the two header bytes, version then type, before a body that never went through encode, so
// the body may be malformed. The body {2, 0xC3, 0x28} becomes version, type, 2, 0xC3, 0x28.
std::vector<uint8_t> withHeader(pr::MessageType type, std::vector<uint8_t> body) {
  body.insert(body.begin(), {pr::kProtocolVersion, static_cast<uint8_t>(type)});
  return body;
}

TEST_F(RoomServerTest, APlayersNameComesFromTheAccountServersTicketAndFromNothingElse) {
  const int64_t now = protocol::ticketClockNow();
  const std::vector<uint8_t> otherKey(32, 7);
  // Signed below with the server's own key, so only its expiry can get it refused. The join ticket
  // is likewise well signed and still current, and only its kind is wrong.
  const protocol::Ticket expired{.kind = "identity", .subject = "ann", .expiresAt = now - 1};
  const protocol::Ticket joinTicket{.kind = "join", .subject = "ann", .expiresAt = now + 60};
  struct Refused {
    const char* what;
    pr::Hello hello;
  };
  // Each case has one thing wrong, so a refusal points at one check. In the last, the nickname
  // agrees with the ticket and only the user id does not.
  const Refused cases[] = {
      {"no ticket", {.appVersion = "4.2", .nickname = "ann"}},
      {"a ticket signed with another key",
       {.appVersion = "4.2", .nickname = "ann", .ticket = testsupport::identityTicket(otherKey, "ann")}},
      {"an expired ticket",
       {.appVersion = "4.2", .ticket = protocol::signTicket(expired, testsupport::testTicketKey())}},
      {"a ticket for something else",
       {.appVersion = "4.2", .ticket = protocol::signTicket(joinTicket, testsupport::testTicketKey())}},
      {"another player's name beside its own ticket",
       {.appVersion = "4.2", .nickname = "ann", .ticket = RoomsHarness::ticketFor("mallory")}},
      {"another player's user id beside its own ticket",
       {.appVersion = "4.2", .nickname = "mallory", .userId = "ann", .ticket = RoomsHarness::ticketFor("mallory")}},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case, since the refusal ends it. The fixture's until keeps
    // mallory's own connection pumped meanwhile.
    RawPeer p(h.port());
    ASSERT_TRUE(until([&] { return p.pump(), p.connected; }));
    p.send(c.hello);
    ASSERT_TRUE(until([&] { return p.pump(), p.disconnected; }));
    EXPECT_EQ(p.disconnectReason, pr::Reason::InvalidTicket);
    EXPECT_TRUE(p.all<pr::Welcome>().empty());
  }

  // A ticket alone names the player; the name stays the ticket's.
  RawPeer eve(h.port());
  ASSERT_TRUE(until([&] { return eve.pump(), eve.connected; }));
  // No nickname is given, so the name in the Welcome and in ann's report can only come from the
  // ticket. Eve joins fourth, hence actor 4.
  eve.send(pr::Hello{.appVersion = "4.2", .ticket = RoomsHarness::ticketFor("eve")});
  eve.send(pr::JoinRoom{.name = "Zelvan 1"});
  ASSERT_TRUE(until([&] { return eve.pump(), ann->reports.has("playerEntered 4 eve"); }));
  ASSERT_EQ(eve.all<pr::Welcome>().size(), 1u);
  EXPECT_EQ(eve.all<pr::Welcome>()[0].nickname, "eve");
  EXPECT_EQ(eve.all<pr::Welcome>()[0].userId, "eve");
  eve.send(pr::SetNickname{.nickname = "bob"});
  ASSERT_TRUE(until([&] { return eve.pump(), eve.refused(pr::MessageType::SetNickname, pr::Reason::InvalidTicket); }));
  // The refusal has reached eve, but a wrongly forwarded rename might still be on its way to ann;
  // these rounds let it arrive before the names are compared.
  settle();
  EXPECT_EQ(ann->rt().player(4)->nickname, "eve");
  EXPECT_EQ(ann->rt().player(2)->nickname, "bob") << "the real bob is the only bob";
}

TEST_F(RoomServerTest, ABrokenPacketCostsOnlyThatMessage) {
  auto rpc = pr::encode(pr::Rpc{.viewId = 1, .name = "receiveChatMessageRoom", .args = {realtime::Value("hi")}});
  // Each entry breaks at a different depth, from no header to a bad field inside a known type. In
  // the UTF-8 case the length 2 is right, but 0xC3 opens a two-byte sequence and 0x28 is not a
  // continuation byte.
  const std::vector<std::vector<uint8_t>> broken = {
      {},                                                   // nothing at all
      {pr::kProtocolVersion},                               // half a header
      {pr::kProtocolVersion, 250, 1, 2, 3},                 // a type nobody knows
      std::vector<uint8_t>(rpc.begin(), rpc.end() - 3),     // a call cut short
      withHeader(pr::MessageType::SetNickname, {2, 0xC3, 0x28}),                  // not UTF-8
      withHeader(pr::MessageType::StreamTick, {1, 0xE9, 0x07, 200}),              // a state longer than the packet
  };
  // All go reliably, even the stream tick, so none is lost and the rejected count can be compared
  // exactly. Six errors are still tolerated; the next test shows that eight are not.
  for (const auto& bytes : broken) raw->sendBytes(bytes);
  settle(20);
  EXPECT_FALSE(raw->disconnected);
  EXPECT_EQ(h.server().stats().rejected, broken.size());
  roomStillWorks();
  // The peer itself is still served.
  raw->send(pr::SetRoomProperties{.properties = {{"x", realtime::Value(1)}}});
  ASSERT_TRUE(until([&] { return ann->reports.has("roomProperties x"); }));
  // Longer than any client message: dropped at its first fragment, never put together or read.
  raw->sendBytes(withHeader(pr::MessageType::StreamTick, std::vector<uint8_t>(9000, 'a')), false);
  settle(20);
  // The count is still six: the long packet was not counted as a rejected message, and it did not
  // cost the peer its connection either.
  EXPECT_EQ(h.server().stats().rejected, broken.size());
  EXPECT_FALSE(raw->disconnected);
}

TEST_F(RoomServerTest, APeerThatKeepsSendingGarbageIsDropped) {
  // The header is complete and the version right, so each of the eight fails on its unknown type
  // alone.
  for (int i = 0; i < 8; ++i) raw->sendBytes({pr::kProtocolVersion, 250});
  ASSERT_TRUE(until([&] { return raw->disconnected; }));
  EXPECT_EQ(raw->disconnectReason, pr::Reason::TooManyErrors);
  ASSERT_TRUE(until([&] { return ann->reports.has("playerLeft 3 mallory"); }));
  roomStillWorks();
}

TEST_F(RoomServerTest, APeerOfAnotherProtocolVersionIsTurnedAway) {
  RawPeer stranger(h.port());
  ASSERT_TRUE(h.until([&] { return stranger.pump(), stranger.connected; }));
  auto hello = pr::encode(pr::Hello{.appVersion = "4.2", .nickname = "x", .ticket = RoomsHarness::ticketFor("x")});
  // Byte 0 is the version. Everything after it is a valid hello with a good ticket, so the version
  // is the only ground for refusal.
  hello[0] = pr::kProtocolVersion + 1;
  stranger.sendBytes(hello);
  ASSERT_TRUE(h.until([&] { return stranger.pump(), stranger.disconnected; }));
  EXPECT_EQ(stranger.disconnectReason, pr::Reason::ProtocolVersion);
  // The reason travels in the disconnect event's data, not in a message, so nothing at all should
  // have been received.
  EXPECT_TRUE(stranger.received.empty());

  RawPeer rude(h.port());
  ASSERT_TRUE(h.until([&] { return rude.pump(), rude.connected; }));
  rude.send(pr::CreateRoom{.name = "mine"});  // no hello first
  // No answer is awaited, so time simply passes. The one room counted below is the fixture's own.
  h.stepFor(10);
  rude.pump();
  EXPECT_TRUE(rude.all<pr::RoomJoined>().empty());
  EXPECT_EQ(h.server().stats().rooms, 1u);
}

TEST_F(RoomServerTest, APeerCannotActAsAnotherPlayer) {
  engine::GameObject* car = ann->rt().instantiate("TestCar", {0, 0, 0}, engine::identityQuat());
  // The car brings three views, 1001 to 1003. Waiting until mallory has been told of it too means
  // the messages below name objects that exist for everyone.
  ASSERT_TRUE(until([&] { return bob->rt().findView(1003) && raw->all<pr::Instantiated>().size() == 1; }));
  auto* bobCar = bob->rt().findView(1001)->gameObject().getComponent<TestStreamer>();

  // A state tick for ann's car: the server drops it.
  std::vector<uint8_t> forged;
  // The state is well formed, so it cannot be dropped for broken bytes, and 99999 is a mark to
  // look for on bob's side.
  auto w = pr::StateStream::writing(forged);
  w.writeInt(99999), w.writeVector3({6, 6, 6}), w.writeQuaternion({1, 0, 0, 0});
  // Ticks are sent unreliably, so five copies make it likely that at least one reaches the server
  // and is really judged.
  for (int i = 0; i < 5; ++i) raw->send(pr::StreamTick{.entries = {{1001, forged}}});
  // Ann's own objects: not raw's to destroy, hand over or add to.
  raw->send(pr::Destroy{.viewId = 1001});
  // One attempt gives ann's view to bob, the other takes one for mallory; each must be refused,
  // since neither view is its own.
  raw->send(pr::TransferOwnership{.viewId = 1002, .owner = 2});
  raw->send(pr::TransferOwnership{.viewId = 1001, .owner = 3});  // taking ann's car for itself
  // The template is allowed, but 1010 lies in ann's range of ids, not in mallory's 3001 and up.
  raw->send(pr::Instantiate{.templateName = "TestAvatar", .viewIds = {1010}});
  // A call says who really sent it.
  raw->send(pr::Rpc{.viewId = 1, .name = "kickThisPlayer", .target = pr::RpcTarget::Player, .targetActor = 2,
                    .args = {realtime::Value("ann")}});
  // Exactly four refusals: one destroy, two transfers and one instantiate. The forged ticks get no
  // answer, and the call is delivered, with its true sender, rather than refused.
  ASSERT_TRUE(until([&] {
    return raw->refused(pr::MessageType::Destroy, pr::Reason::NotAllowed) &&
           raw->all<pr::OperationFailed>().size() == 4 &&
           raw->refused(pr::MessageType::TransferOwnership, pr::Reason::NotAllowed) &&
           raw->refused(pr::MessageType::Instantiate, pr::Reason::NotAllowed) && !bobHeard.empty();
  }));
  settle();
  EXPECT_EQ(bobHeard.front(), "kickThisPlayer 3");
  EXPECT_NE(bob->rt().findView(1001), nullptr);
  EXPECT_EQ(bob->rt().findView(1002)->ownerActorId(), 1);
  EXPECT_EQ(bob->rt().findView(1001)->ownerActorId(), 1) << "no takeover of another's view";
  EXPECT_TRUE(raw->all<pr::OwnerChanged>().empty());
  EXPECT_EQ(bob->rt().findView(1010), nullptr);
  // Finding no 99999 would prove nothing if bob's car had received no state at all, so the next
  // check needs ann's real ticks to be there.
  EXPECT_TRUE(std::find(bobCar->received.begin(), bobCar->received.end(), 99999) == bobCar->received.end());
  EXPECT_FALSE(bobCar->received.empty()) << "ann's own ticks still arrive";
  EXPECT_FALSE(raw->disconnected) << "none of these is malformed";
  (void)car;
}

TEST_F(RoomServerTest, OnlyTemplatesMarkedForTheNetworkAreBuiltFromIt) {
  // The town has exactly one network view, so it would pass every view check: a second town
  // on every device of the room, with all its managers starting up.
  raw->send(pr::Instantiate{.templateName = "CrossRoadsSceneObjects", .viewIds = {3001}});
  raw->send(pr::Instantiate{.templateName = "NotMarked", .viewIds = {3002}});
  ASSERT_TRUE(until([&] { return raw->all<pr::OperationFailed>().size() == 2; }));
  EXPECT_TRUE(raw->refused(pr::MessageType::Instantiate, pr::Reason::NotAllowed));
  settle();
  for (Phone* p : {ann, bob}) {
    // Looked up by object name as well as by view id, since an object could be built without its
    // view being registered.
    EXPECT_EQ(p->device->world().find("CrossRoadsSceneObjects"), nullptr) << p->name;
    EXPECT_EQ(p->rt().findView(3001), nullptr) << p->name;
  }
  raw->send(pr::Instantiate{.templateName = "TestAvatar", .viewIds = {3003}});
  ASSERT_TRUE(until([&] { return ann->rt().findView(3003) && bob->rt().findView(3003); }))
      << "a marked template still makes its object everywhere";
}

TEST_F(RoomServerTest, AFloodIsCutToThePeersRate) {
  for (int i = 0; i < 600; ++i)
    raw->send(pr::Rpc{.viewId = 1, .name = "receiveChatMessageRoom", .args = {realtime::Value("spam")}});
  // Besides letting the flood through, this drains it: a late spam line from actor 3 would
  // otherwise be bob's newest entry and fail roomStillWorks.
  settle(30);
  const auto stats = h.server().stats();
  // The two bounds fit together: of 600 calls, at least 400 dropped leaves at most 200 for bob to
  // hear.
  EXPECT_GE(stats.rateDropped, 400u);
  EXPECT_LE(bobHeard.size(), 200u);
  roomStillWorks();
}

TEST_F(RoomServerTest, APeerThatFloodsFarBeyondItsRateIsDropped) {
  // Far more than a burst over the rate, as a flood sends in a moment: every datagram of it
  // costs the node, so the peer goes.
  for (int i = 0; i < 4000; ++i) raw->send(pr::Rpc{.viewId = 1, .name = "flood", .args = {realtime::Value("x")}});
  ASSERT_TRUE(until([&] { return raw->disconnected; }));
  EXPECT_EQ(raw->disconnectReason, pr::Reason::RateLimited);
  ASSERT_TRUE(until([&] { return allSee({ann, bob}, 2); }));
  roomStillWorks();
}

TEST_F(RoomServerTest, LobbyJoinsHaveARateOfTheirOwnForTheRoomListEachSends) {
  RawPeer watcher(h.port());
  ASSERT_TRUE(until([&] { return watcher.pump(), watcher.connected; }));
  watcher.send(pr::Hello{.appVersion = "4.2", .nickname = "watcher", .ticket = RoomsHarness::ticketFor("watcher")});
  for (int i = 0; i < 30; ++i) watcher.send(pr::JoinLobby{.lobby = ""});
  // Each join is answered once, by a LobbyJoined or by a failure, so a sum of 30 means the server
  // has dealt with them all and the room lists can be counted.
  ASSERT_TRUE(until([&] {
    watcher.pump();
    return watcher.all<pr::LobbyJoined>().size() + watcher.all<pr::OperationFailed>().size() == 30;
  }));
  EXPECT_EQ(watcher.all<pr::RoomList>().size(), 3u) << "the burst, then one a second";
  EXPECT_TRUE(watcher.refused(pr::MessageType::JoinLobby, pr::Reason::RateLimited));
  EXPECT_FALSE(watcher.disconnected);
}

TEST_F(RoomServerTest, APacketLongerThanAnyClientMessageIsNotPutTogether) {
  // Sent slowly, so the server sees its first fragments long before its last: ENet sets aside
  // room for a whole packet at its first fragment.
  RawPeer slow(h.port(), 16 * 1024);
  ASSERT_TRUE(until([&] { return slow.pump(), slow.connected; }));
  slow.send(pr::Hello{.appVersion = "4.2", .nickname = "slow", .ticket = RoomsHarness::ticketFor("slow")});
  // Taken before the long message goes out. More than 20 packets beyond it means many fragments
  // have arrived, so the limits below are read while the transfer is under way.
  const uint64_t before = h.server().stats().packetsIn;
  slow.sendBytes(withHeader(pr::MessageType::SetNickname, std::vector<uint8_t>(600 * 1024, 'a')));
  ASSERT_TRUE(until([&] { return slow.pump(), h.server().stats().packetsIn > before + 20; }));
  // Setting aside the whole message would show up here as over 614,400 bytes (600 * 1024).
  EXPECT_LE(h.server().stats().waitingBytes, roomserver::kMaxWaitingBytesPerPeer);
  EXPECT_LE(h.server().stats().waitingBytes, 2 * pr::kMaxClientMessageBytes) << "nothing is set aside for it";
  roomStillWorks();
}

TEST_F(RoomServerTest, APlayersPropertiesStayWithinTheirShare) {
  // Each message adds one key to those already held. Four values come to 4000 bytes and fit in
  // 4096 with their overhead; a fifth would pass 5000.
  for (int i = 0; i < 6; ++i)
    raw->send(pr::SetPlayerProperties{.properties = {{"k" + std::to_string(i), realtime::Value(std::string(1000, 'x'))}}});
  ASSERT_TRUE(until([&] { return raw->refused(pr::MessageType::SetPlayerProperties, pr::Reason::TooLarge); }));
  settle();
  // Read on bob's device, so it also shows that a refused property is not passed on, while the
  // four accepted before it stay.
  const auto& seen = bob->rt().player(3)->properties;
  EXPECT_EQ(seen.size(), 4u) << "four of 1000 bytes fit in a player's 4 KiB";
  EXPECT_LE(pr::encodedSize(seen), pr::kMaxPlayerPropertyBytes);
}

}  // namespace
