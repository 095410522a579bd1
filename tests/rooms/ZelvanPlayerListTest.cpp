// The player list on phones that play together against an in-process room server: the rows rank
// by the shared "drift" as it changes, the local row is marked, block and kick buttons follow the
// block list, the kick switch and the cool-down (on the game server's time), and a paid kick takes
// the target out of the room, sends it to the menu with the kicked-out notice and keeps it out of
// that room for the service's cool-down.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Settings.h"
#include "engine/core/World.h"
#include "engine/gui/Button.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/ChatManager.h"
#include "rooms/ZelvanPlayerList.h"
#include "rooms/zelvanNetworkManager.h"
#include "screens/popUpManager.h"
#include "support/TownHarness.h"

using rooms::ZelvanPlayerList;
using townsupport::TownHarness;
using townsupport::TownPhone;

namespace {

ZelvanPlayerList& listOf(const TownPhone& p) { return *p.town->find("Main Camera")->getComponent<ZelvanPlayerList>(); }
rooms::ChatManager& chatOf(const TownPhone& p) { return *p.town->find("Main Camera")->getComponent<rooms::ChatManager>(); }

// A row as a player reads it: "rank name drift".
std::string rowText(const rooms::playerRow& row) {
  return row.number->text + " " + row.username->text + " " + row.drift->text;
}

bool shown(const rooms::playerRowButton& b) { return b.buttonGameobject->activeSelf(); }

bool sameColour(engine::Color a, engine::Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The buy pop-up's side of a kick as the test drives it: it notes what it is asked and pays at once.
class TestKickPayment : public engine::Component, public rooms::KickPayment {
 public:
  std::vector<std::string> asked;
  int refunds = 0;
  void showKickPopUp(const std::string& nickname) override { asked.push_back(nickname); }
  void refundKick() override { ++refunds; }
};

}  // namespace

class ZelvanPlayerListTest : public ::testing::Test {
 protected:
  bool tap(TownPhone& p, const std::string& pathEnd) { return h.tap(p, pathEnd); }
  // Opens the list with its button and waits until it is fully shown.
  void open(TownPhone& p) {
    ASSERT_TRUE(tap(p, "PlayerList/ShowButton")) << p.name;
    ASSERT_TRUE(h.until([&] { return listOf(p).canvasGroupComponent->alpha == 1; }, 10)) << p.name;
  }
  // The town's own buy pop-up leaves this phone: the cases that stand in for it, or go without it.
  void removeTheBuyPopUp(TownPhone& p) {
    engine::World& world = p.device().world();
    if (auto* popUp = dynamic_cast<engine::Component*>(rooms::KickPayment::find(world))) world.destroy(popUp);
    h.stepFor(1);
    ASSERT_EQ(rooms::KickPayment::find(world), nullptr);
  }
  void setDrift(TownPhone& p, realtime::Value drift) { p.rt().setLocalPlayerProperties({{"drift", drift}}); }
  // Every phone's list shows these rows first (in this order), then blank rows.
  bool untilRows(TownPhone& p, const std::vector<std::string>& rows) {
    return h.until(
        [&] {
          const auto& list = listOf(p);
          for (size_t j = 0; j < ZelvanPlayerList::kRows; ++j)
            if (rowText(list.playerRows[j]) != (j < rows.size() ? rows[j] : "  ")) return false;
          return true;
        },
        20);
  }
  // As the buy pop-up does once the price is paid.
  void payForKick(TownPhone& kicker, TownPhone& target) {
    ZelvanPlayerList& list = listOf(kicker);
    list.potentialKick.push_back(*kicker.rt().player(target.rt().localActorId()));
    list.kickPaidFor(target.rt().localActorId());
  }

  TownHarness h;
};

TEST_F(ZelvanPlayerListTest, ThreePlayersRankByTheirDriftOnEveryPhoneAsItChanges) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob, &carol}));
  for (TownPhone* p : {&alice, &bob, &carol}) open(*p);
  EXPECT_FALSE(alice.manager().mainCamera->enabled()) << "the list covers the view";
  EXPECT_EQ(listOf(alice).roomName->text, alice.rt().currentRoom()->name());
  EXPECT_EQ(listOf(alice).playersListTitle->text, "Players");

  // 500, 0 and no property at all: 500 first, then the other two in either order.
  setDrift(bob, realtime::Value(int32_t{500}));
  setDrift(carol, realtime::Value());
  for (TownPhone* p : {&alice, &bob, &carol}) {
    ASSERT_TRUE(h.until([&] { return rowText(listOf(*p).playerRows[0]) == "1 bob 500"; }, 20)) << p->name;
    const std::string second = rowText(listOf(*p).playerRows[1]), third = rowText(listOf(*p).playerRows[2]);
    EXPECT_TRUE((second == "2 alice 0" && third == "3 carol 0") || (second == "2 carol 0" && third == "3 alice 0"))
        << p->name << ": " << second << " / " << third;
    for (size_t j = 3; j < ZelvanPlayerList::kRows; ++j) {
      const auto& row = listOf(*p).playerRows[j];
      EXPECT_EQ(rowText(row), "  ") << p->name << " row " << j;
      EXPECT_TRUE(sameColour(row.rowContainerImage->color, listOf(*p).rowBackgroundBlack));
      EXPECT_FALSE(shown(row.blockButton));
      EXPECT_FALSE(shown(row.kickButton));
    }
  }

  // Carol drifts past Bob: every phone re-ranks.
  setDrift(carol, realtime::Value(int32_t{900}));
  setDrift(alice, realtime::Value(int32_t{120}));
  for (TownPhone* p : {&alice, &bob, &carol})
    EXPECT_TRUE(untilRows(*p, {"1 carol 900", "2 bob 500", "3 alice 120"})) << p->name;

  // One's own row is yellow with black text and has no buttons, wherever it ranks.
  for (TownPhone* p : {&alice, &bob, &carol}) {
    for (const auto& row : listOf(*p).playerRows) {
      if (row.username->text != p->name) continue;
      EXPECT_TRUE(sameColour(row.rowContainerImage->color, listOf(*p).rowBackgroundTarvexYellow)) << p->name;
      EXPECT_TRUE(sameColour(row.username->color, listOf(*p).textBlackColor)) << p->name;
      EXPECT_FALSE(shown(row.blockButton));
      EXPECT_FALSE(shown(row.kickButton));
    }
  }

  // The exit button closes it and gives the view back.
  ASSERT_TRUE(tap(alice, "PlayerList/Panel/Card/Exit"));
  EXPECT_FALSE(ZelvanPlayerList::shared(alice.device()).isWindowVisible);
  EXPECT_FALSE(rooms::zelvanNetworkManager::shared(alice.device()).iSThereAWindowOnAfullScreenMode);
  EXPECT_TRUE(alice.manager().mainCamera->enabled());
  EXPECT_TRUE(h.until([&] { return listOf(alice).canvasGroupComponent->alpha == 0; }, 10));
}

TEST_F(ZelvanPlayerListTest, TheBlockButtonFollowsTheChatsBlockListAndTheKickSwitchHidesKicking) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  alice.account->kicking = false;
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob}));
  open(alice);
  const int32_t bobActor = bob.rt().localActorId();
  auto bobsRow = [&]() -> const rooms::playerRow& {
    for (const auto& row : listOf(alice).playerRows)
      if (row.username->text == "bob") return row;
    return listOf(alice).playerRows[0];
  };
  ASSERT_TRUE(h.until([&] { return bobsRow().username->text == "bob"; }, 10));
  EXPECT_TRUE(shown(bobsRow().blockButton));
  EXPECT_FALSE(shown(bobsRow().kickButton)) << "the version answer turned kicking off";
  EXPECT_EQ(bobsRow().blockButton.textComponent->text, "Block");
  EXPECT_TRUE(sameColour(bobsRow().blockButton.textComponent->color, listOf(alice).textWhiteColor));

  const std::string block = bobsRow().blockButton.buttonGameobject->name();
  const std::string row = bobsRow().rowGameobject->name();
  ASSERT_TRUE(tap(alice, "Rows/" + row + "/" + block));
  EXPECT_TRUE(chatOf(alice).isPlayerBanned(bobActor));
  EXPECT_TRUE(sameColour(bobsRow().blockButton.textComponent->color, listOf(alice).textRedColor));
  ASSERT_TRUE(tap(alice, "Rows/" + row + "/" + block));
  EXPECT_FALSE(chatOf(alice).isPlayerBanned(bobActor)) << "pressed again: unblocked";
}

TEST_F(ZelvanPlayerListTest, TheKickCoolDownCountsOnTheGameServersTimeNotThePhonesClock) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob}));
  open(alice);
  ZelvanPlayerList& list = listOf(alice);
  account::UserInformation& record = alice.account->record;
  auto kickButtonOfBob = [&]() -> const rooms::playerRowButton& {
    for (const auto& row : list.playerRows)
      if (row.username->text == "bob") return row.kickButton;
    return list.playerRows[0].kickButton;
  };

  // No record time yet: kicking stays off, the button red and dead.
  h.stepFor(30);
  EXPECT_FALSE(list.canKick);
  EXPECT_TRUE(sameColour(kickButtonOfBob().textComponent->color, list.textRedColor));
  EXPECT_EQ(kickButtonOfBob().buttonComponent->onClick.listenerCount(), 0u);

  struct Case {
    double timeStamp, lastTimeKicked;
    bool canKick;
  };
  const Case cases[] = {
      {1000, 0, true},
      {1000, 850, false},     // exactly 150 s: not enough
      {1000.5, 850, true},
      {2000, 1900, false},
  };
  for (const Case& c : cases) {
    record.timeStamp = c.timeStamp;
    record.lastTimeKicked = c.lastTimeKicked;
    h.stepFor(25);  // the check runs once a second
    EXPECT_EQ(list.canKick, c.canKick) << c.timeStamp << " - " << c.lastTimeKicked;
  }
  // Time passes on the phone's clock; the record is not refreshed, so nothing changes.
  h.stepFor(100);
  EXPECT_FALSE(list.canKick);
  record.timeStamp = 2050.25;
  h.stepFor(25);
  EXPECT_TRUE(list.canKick) << "the next refresh past the cool-down";
  EXPECT_TRUE(sameColour(kickButtonOfBob().textComponent->color, list.textGreenColor));

  // A kick stamps the record's time as the kick's, and the cool-down starts again.
  payForKick(alice, bob);
  EXPECT_FALSE(list.canKick);
  EXPECT_EQ(record.lastTimeKicked, 2050.25);
  EXPECT_TRUE(list.potentialKick.empty());
}

TEST_F(ZelvanPlayerListTest, WithoutABuyPopUpForKicksTheKickButtonKicksNobody) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob}));
  removeTheBuyPopUp(alice);
  open(alice);
  alice.account->record.timeStamp = 5000;
  ASSERT_TRUE(h.until([&] { return listOf(alice).canKick; }, 10));
  h.stepFor(2);
  std::string kick;
  for (const auto& row : listOf(alice).playerRows)
    if (row.username->text == "bob") kick = "Rows/" + row.rowGameobject->name() + "/Kick";
  ASSERT_TRUE(tap(alice, kick));
  h.stepFor(20);
  EXPECT_TRUE(listOf(alice).potentialKick.empty());
  EXPECT_TRUE(bob.rt().inRoom());
  EXPECT_TRUE(alice.log->contains("Kick: there is no buy pop-up to pay for kicking bob; nothing is done"));
}

TEST_F(ZelvanPlayerListTest, APaidKickSendsTheTargetToTheMenuWithItsNoticeAndKeepsItOutOfTheRoom) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob, &carol}));
  bob.device().world().createObject("PopUps")->addComponent<screens::popUpManager>();  // the main scene's
  const std::string room = alice.rt().currentRoom()->name();
  alice.account->record.timeStamp = 5000;
  payForKick(alice, bob);

  // Everyone reads the kick line; Bob's phone is back on the menu, where the notice names Alice.
  for (TownPhone* p : {&alice, &carol})
    EXPECT_TRUE(h.until([&] {
      for (const auto& l : chatOf(*p).shownLines())
        if (l == "bob was kicked out by alice") return true;
      return false;
    }, 20)) << p->name;
  ASSERT_TRUE(h.until([&] { return bob.landing->activeSelf() && !bob.town->activeSelf(); }, 20));
  auto* popUps = screens::popUpManager::instance(bob.device());
  ASSERT_NE(popUps, nullptr);
  EXPECT_TRUE(popUps->kickedOutPopUpVisible);
  EXPECT_FALSE(bob.device().settings().hasKey(ZelvanPlayerList::kKickerKey)) << "shown once";
  EXPECT_EQ(bob.account->connectionLostNotices, 0) << "a kick is no lost connection";
  EXPECT_EQ(alice.rt().currentRoom()->properties().at("bob").asString(), "alice");

  // Bob takes the nearest room again: never the one he was kicked out of.
  h.enterTown(bob, 2);
  ASSERT_TRUE(h.untilSpawned({&bob}));
  EXPECT_NE(bob.rt().currentRoom()->name(), room);
  EXPECT_EQ(alice.rt().currentRoom()->playerCount(), 2u);
}

TEST_F(ZelvanPlayerListTest, TheKickButtonAsksTheBuyPopUpAndAKickTheServiceRefusesGivesItsPriceBack) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice, &bob, &carol}));
  // The town's own pop-up object, where the test's payment takes the shop's buy pop-up's place.
  removeTheBuyPopUp(alice);
  auto* payment = alice.device().world().find(rooms::KickPayment::kSceneObjectName)->addComponent<TestKickPayment>();
  ZelvanPlayerList& list = listOf(alice);
  ASSERT_EQ(rooms::KickTargets::find(alice.device().world()), &list);
  open(alice);
  EXPECT_TRUE(list.isWindowVisible());
  alice.account->record.timeStamp = 5000;
  ASSERT_TRUE(h.until([&] { return list.canKick; }, 10));
  h.stepFor(2);
  auto kickOf = [&](const std::string& name) {
    for (const auto& row : list.playerRows)
      if (row.username->text == name) return "Rows/" + row.rowGameobject->name() + "/Kick";
    return std::string();
  };
  const int32_t bobActor = bob.rt().localActorId();
  ASSERT_TRUE(tap(alice, kickOf("bob")));
  EXPECT_EQ(payment->asked, std::vector<std::string>{"bob"});
  ASSERT_EQ(list.potentialKickTarget(), bobActor);

  // Paid: Bob is out. Alice's phone is made to believe its cool-down is over and kicks Carol at
  // once: the service's own cool-down refuses it, Carol stays and the price goes back.
  list.kickPaidFor(*list.potentialKickTarget());
  EXPECT_FALSE(list.potentialKickTarget());
  ASSERT_TRUE(h.until([&] { return alice.rt().currentRoom()->playerCount() == 2; }, 20));
  list.potentialKick.push_back(*alice.rt().player(carol.rt().localActorId()));
  list.kickPaidFor(carol.rt().localActorId());
  ASSERT_TRUE(h.until([&] { return payment->refunds == 1; }, 20));
  EXPECT_TRUE(carol.rt().inRoom());
  // A target gone before the pop-up's payment is kicked no more (the pop-up charges nothing then).
  list.kickPaidFor(bobActor);
  EXPECT_TRUE(alice.log->contains("Kick: player " + std::to_string(bobActor) +
                                  " is no longer in the room; nothing is kicked"));
}

TEST_F(ZelvanPlayerListTest, AKickCallFromAnyoneButTheRoomServiceChangesNothing) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-2"});
  ASSERT_TRUE(h.enterNearestRoom({&alice}));
  realtimetest::Phone& mallory = h.addPhone("mallory");
  h.connect(mallory);
  h.joinRoom(mallory, alice.rt().currentRoom()->name());
  auto* camera = mallory.device->scenes().build(
      nlohmann::json{{"name", "Main Camera"}, {"components", {{{"type", "NetworkView"}, {"viewId", 1}}}}});
  auto* view = realtime::NetworkView::of(*camera);
  const realtime::Player* target = mallory.rt().player(alice.rt().localActorId());
  ASSERT_NE(target, nullptr);
  // In someone else's name, and in its own without paying: neither is a kick the service made.
  ASSERT_TRUE(view->rpc(ZelvanPlayerList::kKickCall, *target, std::string("bob")));
  ASSERT_TRUE(view->rpc(ZelvanPlayerList::kKickCall, *target, std::string("mallory")));
  h.stepFor(40);
  EXPECT_TRUE(alice.rt().inRoom());
  EXPECT_TRUE(alice.town->activeSelf());
  EXPECT_FALSE(alice.device().settings().hasKey(ZelvanPlayerList::kKickerKey));
  EXPECT_TRUE(alice.log->contains("Kick: a kick naming 'bob' came from 'mallory'"));
}
