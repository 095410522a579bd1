// Several devices and the room server on loopback: connection states, the lobby's room list,
// matchmaking, shared properties, remote calls, dispatch pause and the ends of connections.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "support/RoomsHarness.h"

using namespace realtimetest;
using realtime::ClientState;
using realtime::Properties;
using realtime::RoomOptions;
using realtime::RpcTarget;
using realtime::Value;
using ::testing::ElementsAre;

namespace {

// No phone is made in advance: each test adds its own to h. The actor ids in the expected reports
// come from the order in which they join.
class RealtimeClientTest : public ::testing::Test {
 protected:
  RoomsHarness h;

  // The harness's server settings with one change, for a harness of a test's own.
  static roomserver::ServerSettings serverSettings(const std::function<void(roomserver::ServerSettings&)>& change) {
    roomserver::ServerSettings s = RoomsHarness::defaultServerSettings();
    change(s);
    return s;
  }

  // Everyone in one room "Zelvan 1", made by the first (on the fixture's server or `on`).
  void together(const std::vector<Phone*>& phones, RoomOptions options = {}, RoomsHarness* on = nullptr) {
    // phones must not be empty, as the first one creates the room. The rest join in list order,
    // which fixes the actor ids: the phone at index 1 becomes actor 2.
    RoomsHarness& in = on ? *on : h;
    in.createRoom(*phones.front(), "Zelvan 1", options);
    for (size_t i = 1; i < phones.size(); ++i) in.joinRoom(*phones[i], "Zelvan 1");
    // A fatal assertion in a helper leaves the helper alone, not the test that called it; a failed
    // wait is recorded and the test goes on.
    ASSERT_TRUE(in.until([&] { return allSee(phones, phones.size()); }));
  }

  // A scene object "Main Camera" with the scene view 1 and a handler that records each call.
  struct Calls {
    std::vector<std::string> seen;  ///< "name sender-actor sender-nickname params..."
  };
  // Each phone builds its own object under the same view id 1, so a call made on one phone's view
  // finds its counterpart on the others. The handlers keep a reference to calls, which must
  // therefore live as long as calls can still arrive.
  realtime::NetworkView& mainCamera(Phone& p, Calls& calls) {
    auto* go = p.device->scenes().build(nlohmann::json::parse(
        R"({ "name": "Main Camera", "components": [ { "type": "NetworkView", "viewId": 1 } ] })"));
    auto* view = realtime::NetworkView::of(*go);
    for (const char* name : {"receiveChatMessageRoom", "kickThisPlayer", "mixed"})
      view->registerRpc(name, [&calls, name](const realtime::RpcCall& call) {
        // One call becomes one line, for instance: mixed 1 ann 7 true 2.5f "x". describe() puts
        // strings in quotes and marks a float with f, so the checks see the type as well as the
        // value.
        std::string line = std::string(name) + " " + std::to_string(call.sender.actorId) + " " + call.sender.nickname;
        for (const Value& v : call.args) line += " " + v.describe();
        calls.seen.push_back(line);
      });
    return *view;
  }
};

TEST_F(RealtimeClientTest, ConnectsThroughTheNamedStatesIntoTheLobby) {
  Phone& ann = h.addPhone("ann");
  EXPECT_EQ(ann.rt().stateName(), "Uninitialized");
  ASSERT_TRUE(ann.rt().connect("4.2"));
  // The state changes inside connect(), before any round is stepped; connected() stays false until
  // the server has answered.
  EXPECT_EQ(ann.rt().stateName(), "ConnectingToMaster");
  EXPECT_FALSE(ann.rt().connected());
  EXPECT_FALSE(ann.rt().connect("4.2")) << "a second connect while one is under way";

  ASSERT_TRUE(h.until([&] { return ann.rt().connected(); }));
  EXPECT_EQ(ann.rt().stateName(), "ConnectedToMaster");
  EXPECT_TRUE(ann.rt().connectedAndReady());
  ASSERT_TRUE(ann.rt().joinLobby("4.2"));
  EXPECT_EQ(ann.rt().stateName(), "JoiningLobby");
  ASSERT_TRUE(h.until([&] { return ann.rt().inLobby(); }));
  EXPECT_EQ(ann.rt().stateName(), "JoinedLobby");
  // The full list, in order. The room list is reported even though no room exists yet.
  EXPECT_THAT(ann.reports.lines, ElementsAre("connected", "connectedToMaster", "joinedLobby", "roomList"));
}

TEST_F(RealtimeClientTest, LobbyListFollowsRoomsAsTheyOpenFillAndEnd) {
  Phone& watcher = h.addPhone("watcher");
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Phone& cid = h.addPhone("cid");
  h.joinLobby(watcher);
  for (Phone* p : {&ann, &bob, &cid}) h.joinLobby(*p);

  h.createRoom(ann, "Zelvan 1", RoomOptions{.maxPlayers = 7});
  h.createRoom(cid, "secret", RoomOptions{.visible = false, .maxPlayers = 4});
  // Reads the watcher's list afresh at each call, so it can serve as a wait condition; a room
  // becomes a row such as "Zelvan 1 1/7", players over limit.
  auto list = [&] {
    std::vector<std::string> rows;
    for (const auto& r : watcher.rt().roomList())
      rows.push_back(r.name + " " + std::to_string(r.playerCount) + "/" + std::to_string(r.maxPlayers));
    return rows;
  };
  ASSERT_TRUE(h.until([&] { return list().size() == 1; }));
  EXPECT_THAT(list(), ElementsAre("Zelvan 1 1/7")) << "hidden rooms are not listed";

  h.joinRoom(bob, "Zelvan 1");
  // Comparing the whole row waits for the new player count; the size alone was already 1 before
  // bob joined.
  ASSERT_TRUE(h.until([&] { return list() == std::vector<std::string>{"Zelvan 1 2/7"}; }));
  EXPECT_FALSE(bob.rt().inLobby()) << "a player in a room watches no list";

  ASSERT_TRUE(ann.rt().leaveRoom());
  ASSERT_TRUE(bob.rt().leaveRoom());
  ASSERT_TRUE(h.until([&] { return list().empty(); })) << "a room ends with its last player";
  EXPECT_GE(watcher.reports.count("roomList"), 3u);
  // cid never left "secret", so one room remains though the watcher's list is empty.
  EXPECT_EQ(h.server().stats().rooms, 1u) << "only the hidden room is left";
}

TEST_F(RealtimeClientTest, RandomJoinFailsInAnEmptyLobbyThenFindsTheCreatedRoom) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  h.joinLobby(ann);
  ASSERT_TRUE(ann.rt().joinRandomRoom());
  EXPECT_EQ(ann.rt().stateName(), "Joining");
  // The pending request blocks the second one on the device, as the false comes without a round
  // stepped.
  EXPECT_FALSE(ann.rt().joinRandomRoom()) << "one room request at a time";
  ASSERT_TRUE(h.until([&] { return ann.reports.has("joinRandomFailed NoMatchFound"); }));
  EXPECT_EQ(ann.rt().stateName(), "JoinedLobby") << "back in the lobby after the failure";

  ASSERT_TRUE(ann.rt().createRoom("Zelvan 42", RoomOptions{.publishUserId = true, .maxPlayers = 7}, "4.2"));
  ASSERT_TRUE(h.until([&] { return ann.rt().inRoom(); }));
  // The reports still hold the lobby and the failed random join, so the two lines are looked for
  // among them, not as the full list.
  EXPECT_THAT(ann.reports.lines, ::testing::IsSupersetOf({"createdRoom", "joinedRoom"}));
  EXPECT_EQ(ann.rt().currentRoom()->name(), "Zelvan 42");
  EXPECT_EQ(ann.rt().currentRoom()->maxPlayers(), 7);

  h.joinLobby(bob);
  ASSERT_TRUE(bob.rt().joinRandomRoom());
  ASSERT_TRUE(h.until([&] { return bob.rt().inRoom(); }));
  EXPECT_EQ(bob.rt().currentRoom()->name(), "Zelvan 42");
  EXPECT_FALSE(bob.reports.has("createdRoom"));
  ASSERT_TRUE(h.until([&] { return ann.reports.has("playerEntered 2 bob"); }));
  // The room publishes user ids, so the players see each other's.
  EXPECT_FALSE(ann.rt().player(2)->userId.empty());
}

TEST_F(RealtimeClientTest, RandomJoinSkipsFullClosedAndHiddenRoomsAndFillsTheFullest) {
  Phone& a = h.addPhone("a");
  Phone& b = h.addPhone("b");
  Phone& c = h.addPhone("c");
  Phone& d = h.addPhone("d");
  Phone& e = h.addPhone("e");
  Phone& seeker = h.addPhone("seeker");
  // Of the four rooms made below, "full" has 2 of 2 players, "closed" takes nobody and "hidden" is
  // not offered. That leaves "open" as the single match, so the random choice is predictable.
  for (Phone* p : {&a, &b, &c, &d, &e, &seeker}) h.joinLobby(*p);
  h.createRoom(a, "full", RoomOptions{.maxPlayers = 2});
  h.joinRoom(b, "full");
  h.createRoom(c, "closed", RoomOptions{.open = false});
  h.createRoom(d, "hidden", RoomOptions{.visible = false});
  h.createRoom(e, "open");

  ASSERT_TRUE(seeker.rt().joinRandomRoom());
  ASSERT_TRUE(h.until([&] { return seeker.rt().inRoom(); }));
  EXPECT_EQ(seeker.rt().currentRoom()->name(), "open");
}

// request returns whether the request went out, which is true in all four cases; the refusal
// itself arrives as the report line.
struct RefusedCase {
  const char* what;
  std::function<bool(realtime::RealtimeClient&)> request;
  const char* report;
};

TEST_F(RealtimeClientTest, RoomRequestsAreRefusedWithTheirReason) {
  Phone& a = h.addPhone("a");
  Phone& b = h.addPhone("b");
  Phone& asker = h.addPhone("asker");
  h.createRoom(a, "pair", RoomOptions{.maxPlayers = 2});
  h.joinRoom(b, "pair");
  Phone& c = h.addPhone("c");
  h.createRoom(c, "closed", RoomOptions{.open = false});
  h.joinLobby(asker);

  const RefusedCase cases[] = {
      {"a full room", [](auto& rt) { return rt.joinRoom("pair"); }, "joinRoomFailed RoomFull"},
      {"a closed room", [](auto& rt) { return rt.joinRoom("closed"); }, "joinRoomFailed RoomClosed"},
      {"no such room", [](auto& rt) { return rt.joinRoom("nowhere"); }, "joinRoomFailed RoomNotFound"},
      {"a taken name", [](auto& rt) { return rt.createRoom("pair", {}); }, "createRoomFailed RoomNameTaken"},
  };
  // c here hides the Phone c above. Each pass needs asker back in the lobby, which the state check
  // at the end of the previous pass confirms.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asker.reports.clear();
    ASSERT_TRUE(c.request(asker.rt()));
    ASSERT_TRUE(h.until([&] { return asker.reports.has(c.report); }));
    EXPECT_FALSE(asker.rt().inRoom());
    EXPECT_EQ(asker.rt().stateName(), "JoinedLobby");
  }
  EXPECT_EQ(a.rt().currentRoom()->playerCount(), 2u);
}

TEST_F(RealtimeClientTest, PlayersOfDifferentAppVersionsNeverMeet) {
  Phone& now = h.addPhone("now");
  Phone& old = h.addPhone("old");
  h.connect(now, "4.2");
  h.connect(old, "1.9");
  h.createRoom(now, "Zelvan 7");
  // The room's name alone is not enough: rooms are looked up within the asker's version. The same
  // name can then be created again for 1.9, and old is alone in it.
  ASSERT_TRUE(old.rt().joinRoom("Zelvan 7"));
  ASSERT_TRUE(h.until([&] { return old.reports.has("joinRoomFailed RoomNotFound"); }));
  h.createRoom(old, "Zelvan 7");
  EXPECT_EQ(old.rt().currentRoom()->playerCount(), 1u);
}

TEST_F(RealtimeClientTest, PropertiesReachEveryoneWithTheKeysThatChanged) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  // Set before joining: they come with the join.
  ASSERT_TRUE(ann.rt().setLocalPlayerProperties({{"drift", Value(0)}}));
  together({&ann, &bob});
  EXPECT_EQ(bob.rt().player(1)->properties.at("drift").asInt(), 0);

  // drift is sent with the value it already has, and the report names it anyway: it lists the keys
  // sent. They come out alphabetically, not in the order given, with equipedProductsString before
  // equippedCar because e sorts before p.
  ASSERT_TRUE(ann.rt().setLocalPlayerProperties({{"drift", Value(0)},
                                                  {"equippedCar", Value("2-1-1-17")},
                                                  {"equipedProductsString", Value("2-1-1-17,3-6-2-1")}}));
  ASSERT_TRUE(h.until([&] { return bob.reports.has("playerProperties 1 drift,equipedProductsString,equippedCar"); }));
  EXPECT_EQ(bob.rt().player(1)->properties.at("equipedProductsString").asString(), "2-1-1-17,3-6-2-1");
  EXPECT_TRUE(ann.reports.has("playerProperties 1 drift,equipedProductsString,equippedCar"))
      << "the setter hears its own change too";

  ASSERT_TRUE(ann.rt().setLocalPlayerProperties({{"drift", Value(500)}, {"equippedCar", Value()}}));
  ASSERT_TRUE(h.until([&] { return bob.reports.has("playerProperties 1 drift,equippedCar"); }));
  const auto& seen = bob.rt().player(1)->properties;
  EXPECT_EQ(seen.at("drift").asInt(), 500);
  EXPECT_EQ(seen.count("equippedCar"), 0u) << "a null value removes the key";
  EXPECT_EQ(ann.rt().localPlayer().properties, seen);

  ASSERT_TRUE(bob.rt().setRoomProperties({{"ann", Value("bob")}}));
  ASSERT_TRUE(h.until([&] { return ann.reports.has("roomProperties ann"); }));
  EXPECT_EQ(ann.rt().currentRoom()->properties().at("ann").asString(), "bob");

  // Over the limits: refused here, nothing sent.
  EXPECT_FALSE(ann.rt().setLocalPlayerProperties({{"big", Value(std::string(2000, 'x'))}}));
  EXPECT_FALSE(ann.rt().setLocalPlayerProperties({{std::string(100, 'k'), Value(1)}}));
}

TEST_F(RealtimeClientTest, CallsReachOneOrAllWithTheTrueSender) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Phone& cid = h.addPhone("cid");
  Calls annCalls, bobCalls, cidCalls;
  auto& annCamera = mainCamera(ann, annCalls);
  mainCamera(bob, bobCalls);
  mainCamera(cid, cidCalls);
  together({&ann, &bob, &cid});

  ASSERT_TRUE(annCamera.rpc("receiveChatMessageRoom", RpcTarget::All, "salam"));
  ASSERT_TRUE(h.until([&] { return annCalls.seen.size() == 1 && bobCalls.seen.size() == 1 && cidCalls.seen.size() == 1; }));
  for (auto* calls : {&annCalls, &bobCalls, &cidCalls})
    EXPECT_THAT(calls->seen, ElementsAre("receiveChatMessageRoom 1 ann \"salam\""));

  ASSERT_TRUE(annCamera.rpc("kickThisPlayer", *ann.rt().player(2), "ann"));
  ASSERT_TRUE(annCamera.rpc("mixed", RpcTarget::Others, 7, true, 2.5f, "x"));
  // Counts are running totals: bob has the chat line, the kick and "mixed", cid the chat line and
  // "mixed".
  ASSERT_TRUE(h.until([&] { return bobCalls.seen.size() == 3 && cidCalls.seen.size() == 2; }));
  EXPECT_EQ(bobCalls.seen[1], "kickThisPlayer 1 ann \"ann\"");
  EXPECT_EQ(bobCalls.seen[2], "mixed 1 ann 7 true 2.5f \"x\"");
  EXPECT_EQ(cidCalls.seen[1], "mixed 1 ann 7 true 2.5f \"x\"") << "the kick went to bob alone";
  h.stepFor(5);
  EXPECT_EQ(annCalls.seen.size(), 1u) << "'Others' leaves the sender out";

  // A call with too many parameters does not leave.
  EXPECT_FALSE(annCamera.call("mixed", RpcTarget::All, 0, std::vector<Value>(20, Value(1))));
}

TEST_F(RealtimeClientTest, PausedDispatchHoldsEveryReportBackUntilResumed) {
  Phone& ann = h.addPhone("ann");
  Phone& bob = h.addPhone("bob");
  Calls annCalls, bobCalls;
  auto& annCamera = mainCamera(ann, annCalls);
  mainCamera(bob, bobCalls);
  together({&ann, &bob});
  // Drops the lines from joining, so that an empty list later means nothing was reported during
  // the pause.
  bob.reports.clear();

  bob.rt().setDispatchPaused(true);
  ASSERT_TRUE(ann.rt().setLocalPlayerProperties({{"drift", Value(10)}}));
  ASSERT_TRUE(annCamera.rpc("receiveChatMessageRoom", RpcTarget::All, "while you were away"));
  Phone& cid = h.addPhone("cid");
  h.joinRoom(cid, "Zelvan 1");
  ann.rt().instantiate("TestAvatar", {1, 2, 3}, engine::identityQuat());
  // Four things were done while bob was paused: a property change, a call, a join and an
  // instantiate. Waiting for all four to be queued shows they reached his device and were held
  // there.
  ASSERT_TRUE(h.until([&] { return bob.rt().waitingMessages() >= 4; }));
  h.stepFor(10);
  EXPECT_TRUE(bob.reports.lines.empty());
  EXPECT_TRUE(bobCalls.seen.empty());
  EXPECT_EQ(bob.rt().currentRoom()->playerCount(), 2u) << "the room as it was";
  EXPECT_EQ(bob.rt().findView(1001), nullptr) << "no object made while paused";
  EXPECT_TRUE(bob.rt().connected()) << "the connection is kept";

  bob.rt().setDispatchPaused(false);
  // A single round has to deliver the whole queue, in the order it came. The report list shows two
  // of the four; the call and the object are checked on their own lines below.
  h.step();
  EXPECT_THAT(bob.reports.lines, ElementsAre("playerProperties 1 drift", "playerEntered 3 cid"));
  EXPECT_EQ(bobCalls.seen.size(), 1u);
  EXPECT_NE(bob.rt().findView(1001), nullptr);
}

TEST_F(RealtimeClientTest, ALeavingPlayerIsReportedToTheOthers) {
  // A server that drops a silent peer after two seconds.
  RoomsHarness quick(serverSettings([](roomserver::ServerSettings& s) { s.peerTimeoutMs = 2000; }));
  Phone& ann = quick.addPhone("ann");
  Phone& bob = quick.addPhone("bob");
  Phone& cid = quick.addPhone("cid");
  // The harness has to be passed here: these phones belong to quick, and together() would
  // otherwise make the room on the fixture's server.
  together({&ann, &bob, &cid}, {}, &quick);

  // An orderly goodbye.
  bob.rt().disconnect();
  EXPECT_EQ(bob.rt().stateName(), "Disconnecting");
  ASSERT_TRUE(quick.until([&] { return bob.reports.has("disconnected ClientRequest"); }));
  EXPECT_EQ(bob.rt().stateName(), "Disconnected");
  EXPECT_FALSE(bob.rt().connected());
  EXPECT_TRUE(bob.reports.has("leftRoom"));
  ASSERT_TRUE(quick.until([&] { return ann.reports.has("playerLeft 2 bob") && cid.reports.has("playerLeft 2 bob"); }));

  // A phone that drops off the network: the server notices when it stops answering.
  cid.frozen = true;
  // cid sends no goodbye, so the two seconds of peerTimeoutMs must pass before this report.
  ASSERT_TRUE(quick.until([&] { return ann.reports.has("playerLeft 3 cid"); }, 10));
  EXPECT_EQ(ann.rt().currentRoom()->playerCount(), 1u);
}

TEST_F(RealtimeClientTest, TheEndOfAConnectionIsReportedOnceWithItsCause) {
  Phone& nobody = h.addPhone("nobody", [](realtime::ClientSettings& s) {
    // Nothing listens on a port that is free, so no answer comes and the attempt runs into its 300
    // ms time-out.
    s.port = testsupport::freeUdpPort();
    s.connectTimeoutMs = 300;
  });
  ASSERT_TRUE(nobody.rt().connect("4.2"));
  ASSERT_TRUE(h.until([&] { return !nobody.reports.lines.empty(); }));
  // An attempt that never got through is reported as failedToConnect; the loss of a standing
  // connection, below, is connectionFailed.
  EXPECT_THAT(nobody.reports.lines, ElementsAre("failedToConnect Timeout"));
  EXPECT_EQ(nobody.rt().stateName(), "Disconnected");
  EXPECT_TRUE(nobody.rt().connect("4.2")) << "a new attempt after a failed one";

  Phone& lost = h.addPhone("lost", [](realtime::ClientSettings& s) { s.timeoutMs = 500; });
  h.joinLobby(lost);
  lost.reports.clear();
  h.pauseServer(true);
  ASSERT_TRUE(h.until([&] { return lost.reports.has("connectionFailed Timeout"); }, 10));
  EXPECT_THAT(lost.reports.lines, ElementsAre("leftLobby", "connectionFailed Timeout"));
  h.pauseServer(false);

  Phone& told = h.addPhone("told");
  h.createRoom(told, "Zelvan 9");
  told.reports.clear();
  h.server().shutdown();
  // leftRoom comes first and the cause after it. Stopping at the first line could end the wait
  // between the two.
  ASSERT_TRUE(h.until([&] { return !told.reports.lines.empty() && told.reports.lines.back() != "leftRoom"; }));
  EXPECT_THAT(told.reports.lines, ElementsAre("leftRoom", "disconnected ServerShutdown"));
}

TEST_F(RealtimeClientTest, ARoomRequestWithoutAnAnswerFailsInTimeAndARoomJoinedTooLateIsLeft) {
  Phone& ann = h.addPhone("ann", [](realtime::ClientSettings& s) {
    s.requestTimeoutMs = 500;  // of the phone's clock: ten rounds
    // Longer than the request's 500 ms by far, so the silent server fails the request but not the
    // connection.
    s.timeoutMs = 10000;
  });
  h.joinLobby(ann);
  ann.reports.clear();
  h.pauseServer(true);  // the service takes no request for a while
  ASSERT_TRUE(ann.rt().createRoom("Slow", RoomOptions{}));
  ASSERT_TRUE(h.until([&] { return ann.reports.has("createRoomFailed TimedOut"); }, 10));
  EXPECT_EQ(ann.rt().stateName(), "JoinedLobby") << "ready for the next request";

  // The service comes back and makes the room after all: nobody waits for it, so it is left.
  const uint64_t before = h.server().stats().messages;
  h.pauseServer(false);
  // rooms == 0 alone would be true at once, before the server has handled anything. The two
  // further messages are the late create request and the leave that answers it.
  ASSERT_TRUE(h.until([&] { return h.server().stats().messages >= before + 2 && h.server().stats().rooms == 0; }));
  EXPECT_FALSE(ann.rt().inRoom());
  EXPECT_THAT(ann.reports.lines, ElementsAre("createRoomFailed TimedOut", "leftLobby"))
      << "joining took it out of the lobby on the service's side";
  h.createRoom(ann, "Fast");
  EXPECT_TRUE(ann.rt().inRoom());
}

TEST_F(RealtimeClientTest, AnApplicationLongInTheBackgroundLosesItsConnection) {
  Phone& ann = h.addPhone("ann");
  h.joinLobby(ann);
  ann.rt().setBackgroundTimeout(5);
  ann.device->setPaused(true);
  // 80 rounds of 50 ms each, which stays short of the 5 set above.
  h.stepFor(80);  // 4 s of the device's time
  EXPECT_TRUE(ann.rt().connected()) << "within the time-out the connection is kept";
  ann.device->setPaused(false);
  h.step();
  ann.device->setPaused(true);
  ASSERT_TRUE(h.until([&] { return ann.reports.has("disconnected BackgroundTimeout"); }, 10));
}

TEST_F(RealtimeClientTest, TheServerTurnsAwayPlayersBeyondItsLimit) {
  RoomsHarness small(serverSettings([](roomserver::ServerSettings& s) { s.maxPeers = 2; }));
  Phone& a = small.addPhone("a");
  Phone& b = small.addPhone("b");
  Phone& c = small.addPhone("c");
  small.connect(a);
  small.connect(b);
  // connect() returns true here as well, since the limit is the server's to check; the refusal
  // comes as a report with its own cause, not as a time-out.
  ASSERT_TRUE(c.rt().connect("4.2"));
  ASSERT_TRUE(small.until([&] { return c.reports.has("failedToConnect TooManyUsers"); }));
  a.rt().disconnect();
  // The wait matters: before a's goodbye is finished the server may still count it, and c would be
  // turned away again.
  ASSERT_TRUE(small.until([&] { return a.rt().state() == ClientState::Disconnected; }));
  ASSERT_TRUE(c.rt().connect("4.2"));
  ASSERT_TRUE(small.until([&] { return c.rt().connected(); })) << "a place came free";
}

}  // namespace
