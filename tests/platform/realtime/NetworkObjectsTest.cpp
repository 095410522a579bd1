// Network objects across devices: creation with creator and view ids, ownership of single views,
// calls on views, state streams in order, destruction, and objects leaving with their creator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "support/RawPeer.h"
#include "support/RoomsHarness.h"

using namespace realtimetest;
using realtime::NetworkView;
using realtime::RpcTarget;

namespace {

// Every test starts with ann, bob and cid in one room. Actor ids follow the order of joining, so
// ann is 1, bob 2 and cid 3, and the tests write these numbers, and view ids such as 1001, as
// literals.
class NetworkObjectsTest : public ::testing::Test {
 protected:
  RoomsHarness h;
  Phone* ann = nullptr;
  Phone* bob = nullptr;
  Phone* cid = nullptr;

  void SetUp() override {
    ann = &h.addPhone("ann");
    bob = &h.addPhone("bob");
    cid = &h.addPhone("cid");
    h.createRoom(*ann, "Zelvan 1");
    h.joinRoom(*bob, "Zelvan 1");
    h.joinRoom(*cid, "Zelvan 1");
    ASSERT_TRUE(h.until([&] { return allSee({ann, bob, cid}, 3); }));
  }

  // Gives null when that device has no such view, so an id has to be known to be there, usually
  // after a wait on everywhere(), before the pointer is followed.
  static NetworkView* view(Phone* p, int32_t id) { return p->rt().findView(id); }
  bool everywhere(int32_t id) {
    return std::all_of(h.phones().begin(), h.phones().end(), [&](auto& p) { return view(p.get(), id) != nullptr; });
  }
  // Not the opposite of everywhere(): while a view exists on two phones of three, both are false.
  // Waiting on this one therefore means the last copy has gone.
  bool nowhere(int32_t id) {
    return std::none_of(h.phones().begin(), h.phones().end(), [&](auto& p) { return view(p.get(), id) != nullptr; });
  }
  // A phone without the view counts as a failure, so this also covers a device where the object
  // has not arrived or has already gone.
  bool ownerEverywhere(int32_t id, int32_t owner) {
    return std::all_of(h.phones().begin(), h.phones().end(), [&](auto& p) {
      auto* v = view(p.get(), id);
      return v && v->ownerActorId() == owner;
    });
  }
};

TEST_F(NetworkObjectsTest, AnObjectIsMadeOnEveryDeviceWithItsCreatorAndViewIds) {
  engine::GameObject* car = ann->rt().instantiate("TestCar", {10, 2, 5}, engine::fromEuler({0, 90, 0}));
  // No round is stepped between instantiate and these checks, so the probe's call, the ids and the
  // ownership must all be settled before instantiate returns.
  auto* probe = car->getComponent<TestCreationProbe>();
  EXPECT_EQ(probe->calls, 1) << "the creator hears of it inside instantiate";
  EXPECT_EQ(probe->creator, 1);
  // The ids run on from the creator's thousand: actor 1 gives 1001 to the root, then 1002 and 1003
  // to the two seats.
  EXPECT_EQ(NetworkView::of(*car)->viewId(), 1001);
  EXPECT_EQ(NetworkView::of(*car->findChild("DriverSeat"))->viewId(), 1002);
  EXPECT_EQ(NetworkView::of(*car->findChild("PassengerSeat"))->viewId(), 1003) << "an inactive part gets its id too";
  EXPECT_TRUE(NetworkView::of(*car)->isMine());

  ASSERT_TRUE(h.until([&] { return everywhere(1003); }));
  for (Phone* p : {bob, cid}) {
    SCOPED_TRACE(p->name);
    NetworkView* carView = view(p, 1001);
    engine::GameObject& copy = carView->gameObject();
    EXPECT_EQ(copy.name(), "TestCar");
    EXPECT_NEAR(copy.transform().position().x, 10, 1e-4);
    EXPECT_NEAR(copy.transform().eulerAngles().y, 90, 1e-3);
    EXPECT_EQ(carView->creatorActorId(), 1);
    EXPECT_EQ(carView->owner()->nickname, "ann");
    EXPECT_FALSE(carView->isMine());
    EXPECT_EQ(view(p, 1002)->gameObject().name(), "DriverSeat");
    EXPECT_EQ(copy.getComponent<TestCreationProbe>()->creator, 1);
  }

  // dan was not in the room when the car was made, so his copy has to come from what the room
  // keeps about its objects, still under actor 1.
  Phone& dan = h.addPhone("dan");
  h.joinRoom(dan, "Zelvan 1");
  ASSERT_TRUE(h.until([&] { return view(&dan, 1003) != nullptr; })) << "a late joiner gets the objects there";
  EXPECT_EQ(view(&dan, 1001)->creatorActorId(), 1);
}

TEST_F(NetworkObjectsTest, OneViewChangesOwnerWhileTheSeatsStayWithTheCreator) {
  ann->rt().instantiate("TestCar", {0, 0, 0}, engine::identityQuat());
  ASSERT_TRUE(h.until([&] { return everywhere(1003); }));

  // A driver nobody let in asks for the car for himself: the service refuses and he hears it.
  ASSERT_TRUE(view(bob, 1001)->transferOwnership(bob->rt().localPlayer()));
  // The true returned above says no more than that the request went out; the refusal comes later
  // as a report, after a trip to the service.
  ASSERT_TRUE(h.until([&] { return bob->reports.has("ownershipTransferFailed NotAllowed"); }));
  EXPECT_TRUE(ownerEverywhere(1001, 1));
  // Once the creator's device allows him, his own request takes the car's view.
  ASSERT_TRUE(view(ann, 1001)->allowTakeover(bob->rt().localActorId()));
  EXPECT_FALSE(view(bob, 1001)->allowTakeover(bob->rt().localActorId())) << "only the creator grants";
  ASSERT_TRUE(view(bob, 1001)->transferOwnership(bob->rt().localPlayer()));
  ASSERT_TRUE(h.until([&] { return ownerEverywhere(1001, 2); }));
  EXPECT_TRUE(view(bob, 1001)->isMine());
  EXPECT_FALSE(view(ann, 1001)->isMine());
  // Ownership is kept per view, not per object: the car's root is now bob's while both seats are
  // still ann's.
  EXPECT_TRUE(ownerEverywhere(1002, 1) && ownerEverywhere(1003, 1));

  // Neither owner nor creator of a seat: bob cannot hand it to cid; nor, as the car's owner, the
  // car to anyone but its creator.
  EXPECT_FALSE(view(bob, 1002)->transferOwnership(3));
  // These two are refused at once by the return value, unlike bob's first request, which passed
  // here and was refused by the service.
  EXPECT_FALSE(view(bob, 1001)->transferOwnership(3));
  h.stepFor(10);
  EXPECT_TRUE(ownerEverywhere(1002, 1) && ownerEverywhere(1001, 2));
  // The creator can.
  ASSERT_TRUE(view(ann, 1002)->transferOwnership(3));
  ASSERT_TRUE(h.until([&] { return ownerEverywhere(1002, 3); }));
  // The owner hands the car back, and the creator takes a view back from whoever holds it.
  ASSERT_TRUE(view(bob, 1001)->transferOwnership(1));
  // Here ann is creator but not owner, since the seat is cid's by now; being the creator is
  // enough.
  ASSERT_TRUE(ann->rt().findView(1002)->transferOwnership(1));
  ASSERT_TRUE(h.until([&] { return ownerEverywhere(1001, 1) && ownerEverywhere(1002, 1); }));
}

TEST_F(NetworkObjectsTest, CallsOnAViewReachItsOwnerAndTheAnswerTheAsker) {
  ann->rt().instantiate("TestCar", {0, 0, 0}, engine::identityQuat());
  ASSERT_TRUE(h.until([&] { return everywhere(1002); }));
  std::vector<std::string> heard;
  for (auto& p : h.phones()) {
    NetworkView* seat = view(p.get(), 1002);
    const std::string who = p->name;
    // who is copied because it ends with the loop pass, while heard is shared by reference to
    // collect the calls of all phones in one order.
    seat->registerRpc("requestSettingInThisSeatRpc", [seat, who, &heard](const realtime::RpcCall& call) {
      heard.push_back(who + " asked by " + call.sender.nickname);
      // The answer goes to call.sender alone. It carries two parameters, and the second, true, is
      // what the response handler reads as arg(1) and turns into " locked".
      seat->rpc("settingInThisSeatResponse", call.sender, false, true);
    });
    seat->registerRpc("settingInThisSeatResponse", [who, &heard](const realtime::RpcCall& call) {
      heard.push_back(who + " answered by " + call.sender.nickname + (call.arg(1).asBool() ? " locked" : " free"));
    });
  }
  NetworkView* seat = view(cid, 1002);
  ASSERT_TRUE(seat->rpc("requestSettingInThisSeatRpc", *seat->owner()));
  ASSERT_TRUE(h.until([&] { return heard.size() == 2; }));
  // The list is already complete with two entries; five more rounds would bring in a third from a
  // call that also reached bob.
  h.stepFor(5);
  EXPECT_THAT(heard, ::testing::ElementsAre("ann asked by cid", "cid answered by ann locked"));
}

TEST_F(NetworkObjectsTest, TheOwnersStreamArrivesInOrderAndOnlyFromTheOwner) {
  engine::GameObject* avatar = ann->rt().instantiate("TestAvatar", {0, 0, 0}, engine::identityQuat());
  auto* mine = avatar->getComponent<TestStreamer>();
  mine->position = {4, 5, 6};
  ASSERT_TRUE(h.until([&] { return everywhere(1001); }));
  auto* seen = view(bob, 1001)->gameObject().getComponent<TestStreamer>();
  ASSERT_TRUE(h.until([&] { return seen->received.size() >= 6; }));
  // Sorted and without equal neighbours means strictly rising. Gaps are accepted: 1, 2, 4 would
  // pass, while 1, 2, 2 or 2, 1 would fail.
  EXPECT_TRUE(std::is_sorted(seen->received.begin(), seen->received.end()));
  EXPECT_EQ(std::adjacent_find(seen->received.begin(), seen->received.end()), seen->received.end());
  EXPECT_EQ(seen->receivedPosition, engine::Vec3(4, 5, 6));
  EXPECT_TRUE(mine->received.empty()) << "the owner only writes";

  // A car changes hands: the new owner writes, the old one stops.
  engine::GameObject* car = ann->rt().instantiate("TestCar", {0, 0, 0}, engine::identityQuat());
  const int32_t carId = NetworkView::of(*car)->viewId();
  auto* annCar = car->getComponent<TestStreamer>();
  ASSERT_TRUE(h.until([&] { return everywhere(carId); }));
  ASSERT_TRUE(view(ann, carId)->transferOwnership(2));
  ASSERT_TRUE(h.until([&] { return ownerEverywhere(carId, 2); }));
  // Taken once all devices show bob as owner; from here on ann's counter must stand still. The
  // wait for three received states then gives a wrong write time to show.
  const int32_t annWrote = annCar->counter;
  ASSERT_TRUE(h.until([&] { return annCar->received.size() >= 3; }));
  EXPECT_EQ(annCar->counter, annWrote) << "the old owner no longer writes";
  EXPECT_TRUE(std::is_sorted(annCar->received.begin(), annCar->received.end()));
}

TEST_F(NetworkObjectsTest, OnlyTheCreatorDestroysAnObjectAndThenItGoesEverywhere) {
  engine::GameObject* car = ann->rt().instantiate("TestCar", {0, 0, 0}, engine::identityQuat());
  ASSERT_TRUE(h.until([&] { return everywhere(1003); }));
  EXPECT_FALSE(bob->rt().destroy(&view(bob, 1001)->gameObject()));
  h.stepFor(5);
  EXPECT_TRUE(everywhere(1001));

  // The call names a child, yet the root 1001 and the other seat 1003 have to go too, which is why
  // both ids are waited for.
  EXPECT_TRUE(ann->rt().destroy(car->findChild("DriverSeat"))) << "any part names its object";
  ASSERT_TRUE(h.until([&] { return nowhere(1001) && nowhere(1003); }));

  // The engine's destroy of an own object is a network destroy too.
  engine::GameObject* avatar = ann->rt().instantiate("TestAvatar", {0, 0, 0}, engine::identityQuat());
  const int32_t id = NetworkView::of(*avatar)->viewId();
  ASSERT_TRUE(h.until([&] { return everywhere(id); }));
  ann->device->world().destroy(avatar);
  ASSERT_TRUE(h.until([&] { return nowhere(id); }));
}

TEST_F(NetworkObjectsTest, APlayersObjectsLeaveWithThemWhoeverOwnsTheirViews) {
  ann->rt().instantiate("TestCar", {0, 0, 0}, engine::identityQuat());
  engine::GameObject* bobAvatar = bob->rt().instantiate("TestAvatar", {0, 0, 0}, engine::identityQuat());
  const int32_t bobAvatarId = NetworkView::of(*bobAvatar)->viewId();
  ASSERT_TRUE(h.until([&] { return everywhere(1003) && everywhere(bobAvatarId); }));
  // Giving bob the car's view first separates owner from creator: if departure went by owner, the
  // car would survive ann's leaving.
  ASSERT_TRUE(view(ann, 1001)->transferOwnership(2));
  ASSERT_TRUE(h.until([&] { return ownerEverywhere(1001, 2); }));

  ASSERT_TRUE(ann->rt().leaveRoom());
  ASSERT_TRUE(h.until([&] { return ann->reports.has("connectedToMaster") && view(bob, 1001) == nullptr &&
                                   view(cid, 1001) == nullptr; }));
  EXPECT_EQ(view(bob, 1003), nullptr);
  EXPECT_NE(view(cid, bobAvatarId), nullptr) << "the others' objects stay";
  EXPECT_EQ(view(ann, bobAvatarId), nullptr) << "the leaver keeps no copies";
  EXPECT_EQ(ann->rt().stateName(), "ConnectedToMaster");
  EXPECT_TRUE(ann->reports.has("leftRoom"));
  h.step();
  EXPECT_EQ(ann->device->world().find("TestAvatar"), nullptr);
}

TEST_F(NetworkObjectsTest, SceneViewsBelongToTheMasterClientAndPassToTheNextOne) {
  std::map<std::string, TestStreamer*> gate;
  for (auto& p : h.phones()) {
    // Each device builds its own Gate, with the fixed view id 2; nothing is instantiated over the
    // network. Equal ids are what ties the three copies together.
    auto* go = p->device->scenes().build(nlohmann::json::parse(
        R"({ "name": "Gate", "components": [ { "type": "NetworkView", "viewId": 2 }, { "type": "TestStreamer" } ] })"));
    gate[p->name] = go->getComponent<TestStreamer>();
  }
  // No round is stepped first: the owner of a scene view follows from who is master, here ann, who
  // made the room.
  EXPECT_TRUE(view(ann, 2)->isMine());
  EXPECT_FALSE(view(bob, 2)->isMine());
  EXPECT_EQ(view(bob, 2)->owner()->nickname, "ann");
  ASSERT_TRUE(h.until([&] { return gate["bob"]->received.size() >= 3 && gate["cid"]->received.size() >= 3; }));
  EXPECT_EQ(gate["bob"]->counter, 0) << "only the master writes";

  ASSERT_TRUE(ann->rt().leaveRoom());
  ASSERT_TRUE(h.until([&] { return bob->rt().isMasterClient(); }));
  EXPECT_TRUE(view(bob, 2)->isMine()) << "the scene view stays, with the next master";
  // Drops the states ann wrote as master, so the three awaited next must have arrived after bob
  // took over.
  gate["cid"]->received.clear();
  ASSERT_TRUE(h.until([&] { return gate["cid"]->received.size() >= 3; }));
  EXPECT_GT(gate["bob"]->counter, 0);
}

struct RefusedObject {
  const char* what;
  const char* templateName;
  bool inRoom;
  bool sceneError;  ///< the engine's error for an unknown template, else the service's
};

TEST_F(NetworkObjectsTest, InstantiateThrowsForWhatCannotBecomeANetworkObject) {
  Phone& outside = h.addPhone("outside");
  h.connect(outside);
  const RefusedObject cases[] = {
      {"an unknown template", "MiaMelodic2017_17", true, true},
      {"a template without a view", "NoViews", true, false},
      {"a template not marked for the network", "NotMarked", true, false},
      {"outside a room", "TestAvatar", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Phone* p = c.inRoom ? ann : &outside;
    auto make = [&] { p->rt().instantiate(c.templateName, {0, 0, 0}, engine::identityQuat()); };
    if (c.sceneError) EXPECT_THROW(make(), engine::SceneError);
    else EXPECT_THROW(make(), realtime::RealtimeError);
    h.step();
    // A built object carries its template's name, as TestCar does above, so a search by that name
    // would find a half-made one.
    EXPECT_EQ(p->device->world().find(c.templateName), nullptr) << "nothing is left behind";
  }
  h.stepFor(5);
  EXPECT_EQ(h.server().stats().rejected, 0u) << "nothing reached the server";
}

TEST_F(NetworkObjectsTest, AnObjectOfATemplateNotMarkedHereIsNotBuilt) {
  // A service that lets the template through (another build's content): each device still
  // checks its own content's mark before it builds anything.
  auto settings = RoomsHarness::defaultServerSettings();
  settings.networkTemplates.insert("NotMarked");
  RoomsHarness permissive(settings);
  Phone& eve = permissive.addPhone("eve");
  permissive.createRoom(eve, "Checked");
  // RawPeer sends protocol messages itself, so no client-side check stops the NotMarked object
  // before it leaves.
  RawPeer raw(permissive.port());
  // The comma operator pumps the raw connection in each pass and then gives the condition.
  ASSERT_TRUE(permissive.until([&] { return raw.pump(), raw.connected; }));
  raw.send(realtime::protocol::Hello{.appVersion = "4.2", .nickname = "mallory", .ticket = RoomsHarness::ticketFor("mallory")});
  raw.send(realtime::protocol::JoinRoom{.name = "Checked"});
  ASSERT_TRUE(permissive.until([&] { return raw.pump(), allSee({&eve}, 2); }));
  raw.send(realtime::protocol::Instantiate{.templateName = "NotMarked", .viewIds = {2001}});
  // This one is a marker. Messages are handled in order, so when 2002 has appeared, 2001 has
  // already been dealt with and its absence means something.
  raw.send(realtime::protocol::Instantiate{.templateName = "TestAvatar", .viewIds = {2002}});
  ASSERT_TRUE(permissive.until([&] { return eve.rt().findView(2002) != nullptr; }));
  EXPECT_EQ(eve.device->world().find("NotMarked"), nullptr);
  EXPECT_EQ(eve.rt().findView(2001), nullptr);
}

}  // namespace
