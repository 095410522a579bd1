// The room manager on phones that play together against an in-process room server: the nearest
// room, the room browser, the join and leave notices, and the way back to the menu.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "catalog/TarvexProducts.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/GuiSystem.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "scenes/PlayerSettingsManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/TownHarness.h"

using rooms::zelvanNetworkManager;
using townsupport::TownHarness;
using townsupport::TownPhone;

namespace {

// The avatar of the player with this actor id as the phone sees it, or null.
engine::GameObject* avatarOf(const TownPhone& p, int32_t actor) {
  for (engine::GameObject* a : p.roots("AlKingCharacter")) {
    auto* view = realtime::NetworkView::of(*a);
    if (view && view->creatorActorId() == actor) return a;
  }
  return nullptr;
}

bool worn(engine::GameObject* avatar, const std::string& subCategory) {
  engine::GameObject* item = avatar ? avatar->find("Wardrobe/" + subCategory) : nullptr;
  return item && item->activeSelf();
}

engine::Color colourOf(engine::GameObject* avatar, const std::string& subCategory) {
  return avatar->find("Wardrobe/" + subCategory)->getComponentInChildren<engine::MeshRenderer>(true)->material->color;
}

int32_t actorOf(const TownPhone& p) { return p.rt().localActorId(); }

}  // namespace

class zelvanNetworkManagerTest : public ::testing::Test {
 protected:
  TownHarness h;
};

TEST_F(zelvanNetworkManagerTest, TwoPlayersJoiningTheNearestRoomMeetAndSeeEachOthersCarAndDressedAvatar) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17", "3-6-2-1", "3-1-1-1"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2", "3-3-1-1", "3-4-1-1"});
  h.enterTown(alice, 2);
  ASSERT_TRUE(h.untilSpawned({&alice}));
  h.enterTown(bob, 2);
  ASSERT_TRUE(h.untilSpawned({&bob}));
  h.stepFor(10);

  ASSERT_TRUE(alice.rt().inRoom() && bob.rt().inRoom());
  EXPECT_EQ(alice.rt().currentRoom()->name(), bob.rt().currentRoom()->name());
  EXPECT_EQ(alice.rt().currentRoom()->name().rfind("Zelvan ", 0), 0u) << "a random room";
  EXPECT_EQ(alice.rt().currentRoom()->maxPlayers(), 7);
  EXPECT_EQ(alice.account->mode, 2);

  // Each phone holds both cars and both avatars.
  for (TownPhone* p : {&alice, &bob}) {
    EXPECT_EQ(p->roots(townsupport::kOtherCar).size(), 1u) << p->name;
    EXPECT_EQ(p->roots(townsupport::kStarterCar).size(), 1u) << p->name;
    EXPECT_EQ(p->roots("AlKingCharacter").size(), 2u) << p->name;
  }

  // What each published.
  const realtime::Player* bobOnAlice = alice.rt().player(actorOf(bob));
  ASSERT_NE(bobOnAlice, nullptr);
  EXPECT_EQ(bobOnAlice->properties.at("equippedCar").asString(), "2-1-1-2");
  EXPECT_EQ(bobOnAlice->properties.at("equipedProductsString").asString(), "2-1-1-2,3-3-1-1,3-4-1-1");
  EXPECT_EQ(bobOnAlice->properties.at("drift").asInt(), 0);

  // Bob's avatar on Alice's phone wears Bob's thob and black cap, and nothing else.
  engine::GameObject* bobsAvatar = avatarOf(alice, actorOf(bob));
  ASSERT_NE(bobsAvatar, nullptr);
  EXPECT_TRUE(worn(bobsAvatar, "thob_1"));
  EXPECT_TRUE(worn(bobsAvatar, "baseballHat_1"));
  EXPECT_FALSE(worn(bobsAvatar, "tshirt_2"));
  EXPECT_FALSE(worn(bobsAvatar, "jeans_1"));
  EXPECT_NEAR(colourOf(bobsAvatar, "baseballHat_1").r, 0.08f, 1e-4);
  EXPECT_EQ(bobsAvatar->find("Username")->getComponent<engine::TextMesh>()->text, "bob");
  EXPECT_EQ(bobsAvatar->find("playerCamera"), nullptr) << "the camera object takes the player's name";
  EXPECT_NE(bobsAvatar->find("bob"), nullptr);

  // Alice's avatar on Bob's phone, and on her own.
  for (TownPhone* p : {&bob, &alice}) {
    engine::GameObject* a = avatarOf(*p, actorOf(alice));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(worn(a, "tshirt_2")) << p->name;
    EXPECT_TRUE(worn(a, "jeans_1")) << p->name;
    EXPECT_FALSE(worn(a, "thob_1")) << p->name;
  }

  // The first car took the first spot of the join lot, the second the next one in the row (made
  // 2 m up, they have settled on the tarmac since); the avatars stand 1.5 m west of the spots.
  const engine::Vec3 aliceCar = alice.manager().playerCar->transform().position();
  const engine::Vec3 bobCar = bob.manager().playerCar->transform().position();
  EXPECT_NEAR(aliceCar.x, 2770, 2);
  EXPECT_NEAR(aliceCar.z, 1411, 2);
  EXPECT_NEAR(bobCar.x, 2780, 2);
  EXPECT_NEAR(bobCar.z, 1411, 2);
  EXPECT_LT(bobCar.y, 1.0f) << "on the ground";
  // Made 2 m up as well, the avatar has come down onto the lot.
  const engine::Vec3 bobAvatar = bob.manager().player->transform().position();
  EXPECT_NEAR(bobAvatar.x, 2778.5f, 1e-3f);
  EXPECT_NEAR(bobAvatar.z, 1411, 1e-3f);
  EXPECT_LT(bobAvatar.y, 0.2f);

  // The local avatar's parts went on the layer the first-person view leaves out.
  engine::GameObject* own = alice.manager().player.get();
  EXPECT_EQ(own->child(0)->layer(), zelvanNetworkManager::kLocalAvatarLayer);
  EXPECT_EQ(own->child(0)->child(3)->layer(), zelvanNetworkManager::kLocalAvatarLayer);
  EXPECT_EQ(own->child(1)->child(0)->layer(), zelvanNetworkManager::kLocalAvatarLayer);
  EXPECT_EQ(avatarOf(alice, actorOf(bob))->child(0)->layer(), 0) << "not on another player's avatar";

  // Join notices: each phone wrote its own and the other's.
  EXPECT_TRUE(alice.log->contains("Chat notice: alice joined the room"));
  EXPECT_TRUE(alice.log->contains("Chat notice: bob joined the room"));
  EXPECT_TRUE(bob.log->contains("Chat notice: bob joined the room"));
  EXPECT_FALSE(bob.log->contains("Chat notice: alice joined the room")) << "alice was there before bob came";

  h.removeTownPhone(bob);
  ASSERT_TRUE(h.until([&] { return alice.log->contains("Chat notice: bob left the room"); }));
  EXPECT_EQ(alice.roots(townsupport::kStarterCar).size(), 0u) << "bob's objects left with bob";
}

TEST_F(zelvanNetworkManagerTest, ARemoteAvatarIsDressedAgainWhenItsOwnersClothesChangeButNotForADrift) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17", "3-6-2-1", "3-1-1-1"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2", "3-3-1-1"});
  TownPhone& carol = h.addTownPhone("carol", {"2-1-1-2", "3-6-2-1", "3-1-2-1"});
  for (TownPhone* p : {&alice, &bob, &carol}) {
    h.enterTown(*p, 2);
    ASSERT_TRUE(h.untilSpawned({p}));
  }
  h.stepFor(10);
  engine::GameObject* alicesAvatar = avatarOf(carol, actorOf(alice));
  ASSERT_NE(alicesAvatar, nullptr);
  ASSERT_TRUE(worn(alicesAvatar, "tshirt_2"));

  // A marker that only a redress would take off.
  alicesAvatar->find("Wardrobe/letma_5")->setActive(true);
  alice.rt().setLocalPlayerProperties({{"drift", realtime::Value(int32_t{4200})}});
  ASSERT_TRUE(h.until([&] {
    const realtime::Player* a = carol.rt().player(actorOf(alice));
    return a && a->properties.at("drift").asInt() == 4200;
  }));
  EXPECT_TRUE(worn(alicesAvatar, "letma_5")) << "a drift alone leaves the clothes as they are";
  EXPECT_TRUE(worn(alicesAvatar, "tshirt_2"));

  // The shop publishes the new outfit: a singlet and a hat instead of the T-shirt.
  alice.rt().setLocalPlayerProperties({{"equipedProductsString", realtime::Value("2-1-1-17,3-6-1-1,3-1-1-1,3-4-1-1")}});
  ASSERT_TRUE(h.until([&] { return worn(alicesAvatar, "singlet_1"); }));
  EXPECT_FALSE(worn(alicesAvatar, "tshirt_2"));
  EXPECT_FALSE(worn(alicesAvatar, "letma_5"));
  EXPECT_TRUE(worn(alicesAvatar, "baseballHat_1"));
  EXPECT_TRUE(worn(alicesAvatar, "jeans_1"));
  EXPECT_TRUE(worn(avatarOf(bob, actorOf(alice)), "singlet_1")) << "every other phone redresses";
  EXPECT_TRUE(worn(avatarOf(carol, actorOf(bob)), "thob_1")) << "other avatars are not touched";

  // Ids that are not registered are skipped; the rest is worn.
  alice.rt().setLocalPlayerProperties({{"equipedProductsString", realtime::Value("9-9-9,,3-3-1-1")}});
  ASSERT_TRUE(h.until([&] { return worn(alicesAvatar, "thob_1"); }));
  EXPECT_FALSE(worn(alicesAvatar, "singlet_1"));
}

TEST_F(zelvanNetworkManagerTest, AnAvatarWithNothingEquippedWearsTheStarterClothesAndAddsThemToTheRecord) {
  TownPhone& dana = h.addTownPhone("dana", {});
  h.enterTown(dana, 2);
  ASSERT_TRUE(h.untilSpawned({&dana}));
  engine::GameObject* own = dana.manager().player.get();
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(worn(own, "serwal_2"));
  EXPECT_TRUE(worn(own, "tshirt_2"));
  std::vector<std::string> equipped, bought;
  for (const auto& p : dana.account->equipped) equipped.push_back(p->productID);
  for (const auto& p : dana.account->bought) bought.push_back(p->productID);
  EXPECT_EQ(equipped, (std::vector<std::string>{"3-1-2-1", "3-6-2-1"}));
  EXPECT_EQ(bought, (std::vector<std::string>{"3-1-2-1", "3-6-2-1"}));
  // No car among the equipped products: the starter car is driven, and named.
  EXPECT_EQ(dana.roots(townsupport::kStarterCar).size(), 1u);
  EXPECT_EQ(dana.rt().localPlayer().properties.at("equippedCar").asString(), "2-1-1-2");
}

TEST_F(zelvanNetworkManagerTest, ACarWithoutATemplateFallsBackToTheStarterCar) {
  TownPhone& erin = h.addTownPhone("erin", {"2-1-1-16", "3-6-2-1"});
  // This phone's template of the equipped car cannot be made.
  erin.device().scenes().registerTemplate("AudiR8V10GT2011_16",
                                          nlohmann::json::parse(R"({"name": "AudiR8V10GT2011_16", "components": [{"type": "NoSuchPart"}]})"));
  h.enterTown(erin, 2);
  ASSERT_TRUE(h.untilSpawned({&erin}));
  EXPECT_EQ(erin.roots(townsupport::kStarterCar).size(), 1u);
  EXPECT_TRUE(erin.log->contains("the equipped car cannot be made"));
  EXPECT_EQ(erin.rt().localPlayer().properties.at("equippedCar").asString(), "2-1-1-16")
      << "the property still names the equipped car";
}

// ---- the way back to the menu ----------------------------------------------------------------

TEST_F(zelvanNetworkManagerTest, LosingTheServiceGoesBackToTheMenuWithTheNoticeAndAPlayersOwnRequestWithout) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17"});
  TownPhone& bob = h.addTownPhone("bob", {"2-1-1-2"});
  for (TownPhone* p : {&alice, &bob}) h.enterTown(*p, 2);
  ASSERT_TRUE(h.untilSpawned({&alice, &bob}));

  // Bob asks to go back (the settings window's main-menu button): no lost-connection notice.
  scenes::PlayerSettingsManager::instance(bob.device())->moveToLandingScene(true);
  ASSERT_TRUE(h.until([&] { return !bob.town->activeSelf(); }));
  EXPECT_TRUE(bob.landing->activeSelf());
  EXPECT_EQ(bob.account->connectionLostNotices, 0);
  EXPECT_FALSE(zelvanNetworkManager::shared(bob.device()).playerRequestedToGoToLandingScene) << "cleared by the reset";
  EXPECT_FALSE(bob.spawned());
  EXPECT_GE(bob.account->syncs, 1);

  // The service stops answering: Alice's phone gives up the connection and says so.
  h.pauseServer(true);
  ASSERT_TRUE(h.until([&] { return !alice.town->activeSelf(); }, 30));
  EXPECT_TRUE(alice.landing->activeSelf());
  EXPECT_EQ(alice.account->connectionLostNotices, 1);
  EXPECT_FALSE(alice.spawned());
  EXPECT_FALSE(alice.rt().inRoom());
  EXPECT_TRUE(alice.roots("AlKingCharacter").empty()) << "the room's objects are gone";
  EXPECT_EQ(alice.account->mode, 2);
  EXPECT_FALSE(alice.manager().isActiveAndEnabled());
}

TEST_F(zelvanNetworkManagerTest, GoingBackWithNoConnectionToEndStillLeavesTheTown) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17"});
  alice.manager().setEnabled(false);  // the town opens without connecting: no disconnect report comes
  alice.town->setActive(true);
  alice.landing->setActive(false);
  h.stepFor(3);
  ASSERT_FALSE(alice.rt().connected());
  scenes::PlayerSettingsManager::instance(alice.device())->moveToLandingScene(true);
  h.stepFor(3);
  EXPECT_FALSE(alice.town->activeSelf());
  EXPECT_TRUE(alice.landing->activeSelf());
  EXPECT_FALSE(zelvanNetworkManager::shared(alice.device()).playerRequestedToGoToLandingScene);
  EXPECT_EQ(alice.account->connectionLostNotices, 0);
}

TEST_F(zelvanNetworkManagerTest, LosingTheInternetInARoomLeavesItAsAFailure) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17"});
  h.enterTown(alice, 2);
  ASSERT_TRUE(h.untilSpawned({&alice}));
  scenes::PlayerSettingsManager::shared(alice.device()).isSettingOn = true;  // the settings window is open
  alice.device().setInternetReachable(false);
  ASSERT_TRUE(h.until([&] { return !alice.town->activeSelf(); }));
  EXPECT_TRUE(alice.landing->activeSelf());
  EXPECT_EQ(alice.account->connectionLostNotices, 1);
  EXPECT_FALSE(scenes::PlayerSettingsManager::shared(alice.device()).isSettingOn);
}

TEST_F(zelvanNetworkManagerTest, ResumingOutsideARoomGoesBackToTheMenu) {
  TownPhone& alice = h.addTownPhone("alice", {"2-1-1-17"});
  h.enterTown(alice, 1);  // the browser: connected, in no room
  ASSERT_TRUE(h.until([&] { return alice.rt().state() == realtime::ClientState::JoinedLobby; }));
  alice.device().setPaused(true);
  EXPECT_TRUE(zelvanNetworkManager::shared(alice.device()).playerPausedThegame);
  alice.device().setPaused(false);
  EXPECT_FALSE(zelvanNetworkManager::shared(alice.device()).playerPausedThegame);
  EXPECT_FALSE(alice.town->activeSelf());
  EXPECT_TRUE(alice.landing->activeSelf());
}

TEST_F(zelvanNetworkManagerTest, JoinAndLeaveNoticesFollowTheLanguagesWordOrder) {
  // Built on a phone whose language tag is set by the loader; the table's texts carry their own
  // blanks in Arabic.
  TownPhone& p = h.addTownPhone("sam", {});
  auto& m = p.manager();
  const auto& s = strings::zelvan_strings::of(p.device());
  EXPECT_EQ(m.constructJoinedLeftRooomMsg(true, "sam"), "sam " + s.joinedRoom);
  EXPECT_EQ(m.constructJoinedLeftRooomMsg(false, "sam"), "sam " + s.leftRoom);
  strings::zelvan_strings_loader::Shared& tag = p.device().global<strings::zelvan_strings_loader::Shared>();
  tag.choosenLanguage = "Arabic";
  EXPECT_EQ(m.constructJoinedLeftRooomMsg(true, "sam"), s.joinedRoom + "sam");
  EXPECT_EQ(m.constructJoinedLeftRooomMsg(false, "sam"), s.leftRoom + " sam");
}
