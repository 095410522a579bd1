// Two phones in one room against an in-process room server: what one player buys and puts on in
// the clothes shop is what the other phone's copy of the avatar wears, while a try-on stays on
// the buyer's phone; a car bought in the showroom comes back into the room with its buyer.
#include <gtest/gtest.h>

#include "catalog/TarvexProducts.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiSystem.h"
#include "engine/render/MeshRenderer.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/PopUpBuy.h"
#include "shop/TarvexProductsManager.h"
#include "ShopListView.h"
#include "support/TownHarness.h"

namespace {

using shoptest::shownOn;

using shop::TarvexProductsManager;
using townsupport::TownPhone;

class ShopTwoPhonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alice = &h.addTownPhone("alice", {"2-1-1-2", "3-6-2-1", "3-1-1-1"});
    bob = &h.addTownPhone("bob", {"2-1-1-2", "3-6-2-1", "3-1-2-1"});
    alice->account->record.coin = 100000;
    for (TownPhone* p : {alice, bob}) {
      h.enterTown(*p, 2);
      ASSERT_TRUE(h.untilSpawned({p}));
    }
    h.stepFor(10);
  }

  static int32_t actorOf(const TownPhone& p) { return p.rt().localActorId(); }
  // The avatar (or car template) of a player as a phone holds it, or null.
  static engine::GameObject* objectOf(const TownPhone& p, const std::string& name, int32_t actor) {
    for (engine::GameObject* a : p.roots(name)) {
      auto* view = realtime::NetworkView::of(*a);
      if (view && view->creatorActorId() == actor) return a;
    }
    return nullptr;
  }
  bool tap(TownPhone& p, const engine::GameObject& object) {
    const bool tapped = engine::GuiSystem::of(p.device()).tapControl(engine::GuiSystem::pathOf(object));
    h.stepFor(20);
    return tapped;
  }
  // Scrolls the open list to a product's cell and taps it.
  bool tapListed(TownPhone& p, const std::string& id) {
    engine::GameObject* cell = shoptest::scrollToCell(*TarvexProductsManager::instance(p.device()), id);
    if (!cell) return false;
    h.stepFor(2);
    return tap(p, *cell);
  }
  // Presses the shop's buy button, then the buy pop-up's.
  bool buy(TownPhone& p) {
    auto* shop = TarvexProductsManager::instance(p.device());
    auto* popUp = shop::PopUpBuy::instance(p.device());
    return tap(p, shop->buyButton->gameObject()) && tap(p, popUp->buyButtonPopUp->gameObject());
  }

  townsupport::TownHarness h;
  TownPhone* alice = nullptr;
  TownPhone* bob = nullptr;
};

TEST_F(ShopTwoPhonesTest, AShirtBoughtAndWornIsSeenOnTheOtherPhoneButATryOnIsNot) {
  engine::GameObject* aliceOnBob = objectOf(*bob, "AlKingCharacter", actorOf(*alice));
  ASSERT_NE(aliceOnBob, nullptr);
  ASSERT_EQ(shownOn(aliceOnBob, "tshirt_2"), "3-6-2-1");

  alice->manager().player->transform().setPosition({2880, 0.2f, 1500});
  h.stepFor(5);
  auto* shop = TarvexProductsManager::instance(alice->device());
  ASSERT_TRUE(TarvexProductsManager::shared(alice->device()).isShopOpen);
  shop->categoryButtonClick(shop->makeNode("tshirt_2"), shop->makeNode("character_3"));
  h.stepFor(2);
  ASSERT_TRUE(tapListed(*alice, "3-6-2-20"));
  EXPECT_EQ(shownOn(alice->manager().player.get(), "tshirt_2"), "3-6-2-20") << "tried on";
  h.stepFor(20);
  EXPECT_EQ(shownOn(aliceOnBob, "tshirt_2"), "3-6-2-1") << "a try-on is not published";

  ASSERT_TRUE(buy(*alice));
  ASSERT_TRUE(h.until([&] { return shownOn(aliceOnBob, "tshirt_2") == "3-6-2-20"; }));
  EXPECT_EQ(shownOn(aliceOnBob, "jeans_1"), "3-1-1-1");
  EXPECT_EQ(bob->rt().player(actorOf(*alice))->properties.at("equipedProductsString").asString(),
            "2-1-1-2,3-1-1-1,3-6-2-20");
}

TEST_F(ShopTwoPhonesTest, ACarBoughtInTheShowroomComesBackIntoTheRoomWithItsBuyer) {
  ASSERT_NE(objectOf(*bob, townsupport::kStarterCar, actorOf(*alice)), nullptr);
  alice->manager().player->transform().setPosition({3123, 0.2f, 1631});
  ASSERT_TRUE(h.until([&] { return !alice->spawned(); }));
  // While Alice is in the showroom her car and avatar are out of the room.
  ASSERT_TRUE(h.until([&] { return !objectOf(*bob, "AlKingCharacter", actorOf(*alice)); }));
  EXPECT_EQ(objectOf(*bob, townsupport::kStarterCar, actorOf(*alice)), nullptr);

  ASSERT_TRUE(tapListed(*alice, "2-1-1-17"));
  ASSERT_TRUE(buy(*alice));
  auto* shop = TarvexProductsManager::instance(alice->device());
  ASSERT_TRUE(tap(*alice, shop->carShopExitButton->gameObject()));
  ASSERT_TRUE(h.untilSpawned({alice}));
  ASSERT_TRUE(h.until([&] { return objectOf(*bob, townsupport::kOtherCar, actorOf(*alice)) != nullptr; }));
  EXPECT_EQ(objectOf(*bob, townsupport::kStarterCar, actorOf(*alice)), nullptr);
  EXPECT_NE(objectOf(*bob, "AlKingCharacter", actorOf(*alice)), nullptr);
  EXPECT_EQ(bob->rt().player(actorOf(*alice))->properties.at("equippedCar").asString(), "2-1-1-17");
  const engine::Vec3 car = objectOf(*bob, townsupport::kOtherCar, actorOf(*alice))->transform().position();
  EXPECT_NEAR(car.x, 3138, 2) << "at the showroom's lot";
  EXPECT_NEAR(car.z, 1608, 2);
}

}  // namespace
