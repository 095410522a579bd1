// The shop manager on a phone in the town (an in-process room server): the clothes shop's area,
// its lists, trying on under the slot rules, equipping and publishing the outfit, buying, and the
// car showroom's way in and out with the chosen car.
#include "shop/TarvexProductsManager.h"

#include <gtest/gtest.h>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "driving/SmoothFollowCSharp.h"
#include "driving/lookAround.h"
#include "engine/core/GameObject.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Image.h"
#include "engine/gui/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "platform/realtime/NetworkView.h"
#include "platform/realtime/RealtimeClient.h"
#include "rooms/zelvanNetworkManager.h"
#include "account/ShopLink.h"
#include "shop/ShopAccountLink.h"
#include "shop/CarShopTrigger.h"
#include "shop/ClothesEnterShopTrigger.h"
#include "shop/PopUpBuy.h"
#include "shop/carShopExit.h"
#include "strings/zelvan_strings.h"
#include "ShopListView.h"
#include "support/TownHarness.h"

namespace {

using shop::TarvexProductsManager;
using townsupport::TownPhone;

// Product ids by the wardrobe item they show on: the two tops on tshirt_2, the starter bottom on
// serwal_2, the jeans on jeans_1, the thob on thob_1 and the cap on baseballHat_1. The tests open
// a list by that same name before tapping the product.
constexpr const char* kStarterTop = "3-6-2-1";
constexpr const char* kStarterBottom = "3-1-2-1";
constexpr const char* kJeans = "3-1-1-1";
constexpr const char* kManUtd = "3-6-2-20";
constexpr const char* kThob = "3-3-1-1";
constexpr const char* kCap = "3-4-1-1";

// The fixture builds a fresh town and phone for each test, so purchases and outfits do not carry
// over. Helpers that change something step the harness before they return, so a test can read the
// result on its next line.
class TarvexProductsManagerTest : public ::testing::Test {
 protected:
  // Alice owns the starter car, the starter clothes, jeans and a cap, and wears all but the serwal.
  void SetUp() override {
    alice = &h.addTownPhone("alice", {"2-1-1-2", kStarterTop, kJeans, kCap});
    // Goes into the bought list only, so the serwal is owned without being equipped; the equipping
    // test needs exactly that state.
    alice->account->bought.push_back(registry().pList.find(kStarterBottom));
    h.enterTown(*alice, 2);
    ASSERT_TRUE(h.untilSpawned({alice}));
    shop = TarvexProductsManager::instance(alice->device());
    ASSERT_NE(shop, nullptr);
    // Read last, once the avatar is in the room, so the tests can assert differences such as +1
    // instead of totals that depend on the way in.
    syncsAtStart = alice->account->syncs;
  }

  catalog::TarvexProducts& registry() { return *catalog::TarvexProducts::instance(alice->device()); }
  engine::GameObject* avatar() { return alice->manager().player.get(); }
  // A missing wardrobe item counts as not worn. The avatar itself is not checked for null, so call
  // this only while the player is spawned in the town.
  bool worn(const std::string& subCategory) {
    engine::GameObject* item = avatar()->find("Wardrobe/" + subCategory);
    return item && item->activeSelf();
  }
  std::string shownOn(const std::string& subCategory) {
    return shoptest::shownOn(avatar(), subCategory);
  }
  // Keeps the list's order, so comparisons against it check the order of the products as well as
  // which ones are there.
  std::vector<std::string> ids(const std::vector<TarvexProductsManager::ProductPtr>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p->productID);
    return out;
  }
  // Inactive cells are skipped, leaving the names a player can see, in list order.
  std::vector<std::string> listedNames() {
    std::vector<std::string> out;
    for (const auto& cell : shop->categoryCellArray)
      if (cell.gameObjectHoldingThisButton->activeSelf()) out.push_back(cell.childGameObjectNameTextComponent->text);
    return out;
  }
  // Relies on categoryProductsList and categoryCellArray running in parallel: product i is drawn
  // by cell i. An unlisted id records a failure and yields the first cell, only so that there is a
  // reference to return; the test carries on after it.
  const TarvexProductsManager::categoryCell& cellOf(const std::string& id) {
    for (size_t i = 0; i < shop->categoryProductsList.size(); ++i)
      if (shop->categoryProductsList[i]->productID == id) return shop->categoryCellArray[i];
    ADD_FAILURE() << id << " is not listed";
    return shop->categoryCellArray.front();
  }
  // Scrolls the list to a listed product's cell and taps it through the GUI, as a finger does.
  void tapCell(const std::string& id) {
    // The cell must be in view before the tap, since the tap goes through the GUI rather than
    // straight to the manager. A failed ASSERT here leaves only this helper, and the calling test
    // goes on with its next line.
    engine::GameObject* cell = shoptest::scrollToCell(*shop, id);
    ASSERT_NE(cell, nullptr) << id << " is not listed";
    h.stepFor(2);
    ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(*cell))) << id;
    h.stepFor(3);
  }
  // Calls the manager's category handler directly, so a test can jump to a deep list such as
  // tshirt_2 from wherever the shop stands. The second node, character_3, is the same for each
  // category opened here.
  void open(const std::string& className) {
    shop->categoryButtonClick(shop->makeNode(className), shop->makeNode("character_3"));
    h.stepFor(2);
  }
  // Moves the avatar in one jump instead of walking it; the steps afterwards let the shop's
  // triggers notice the new position.
  void walkInto(const engine::Vec3& position) {
    avatar()->transform().setPosition(position);
    h.stepFor(3);
  }
  // The outfit as the room's other players can read it: product ids joined by commas, in the order
  // of the account's equipped list.
  std::string published() { return alice->rt().localPlayer().properties.at("equipedProductsString").asString(); }

  townsupport::TownHarness h;
  TownPhone* alice = nullptr;
  TarvexProductsManager* shop = nullptr;
  int syncsAtStart = 0;  ///< the room's own syncs on the way in
};

TEST_F(TarvexProductsManagerTest, TheClothesShopOpensInItsAreaWithTheSevenCategoriesAndClosesOutside) {
  walkInto({2880, 0.2f, 1500});
  ASSERT_TRUE(shop::ClothesEnterShopTrigger::instance(alice->device())->enteredClothesShop);
  EXPECT_TRUE(TarvexProductsManager::shared(alice->device()).isShopOpen);
  EXPECT_TRUE(shop->isCharacterShop);
  EXPECT_TRUE(shop::ShopAccountLink(alice->device()).isShopOpen()) << "what holds the account's syncs back";
  EXPECT_TRUE(shop->shopGui->activeSelf());
  EXPECT_FALSE(shop->carShopExitButton->gameObject().activeSelf()) << "only the showroom has an exit button";
  // Try-on starts from the equipped outfit without the car: four products are equipped, and
  // 2-1-1-2 is the one left out.
  EXPECT_EQ(ids(shop->tryOnList), (std::vector<std::string>{kStarterTop, kJeans, kCap}));
  const auto& s = strings::zelvan_strings::of(alice->device());
  EXPECT_EQ(listedNames(), (std::vector<std::string>{s.bottom, s.face, s.fullBody, s.head, s.shoulder, s.top, s.feet}));
  // These cells stand for categories, not products, so they show neither a price coin nor an owned
  // tick.
  for (const auto& cell : shop->categoryCellArray) {
    EXPECT_FALSE(cell.childGameObjectCoin->activeSelf());
    EXPECT_FALSE(cell.childGameObjectTick->activeSelf());
  }
  EXPECT_FALSE(shop->backButton->gameObject().activeSelf()) << "the top of the shop has no way back";
  // The follow camera comes close and the shop's orbit camera takes drags.
  driving::SmoothFollowCSharp* follow = driving::SmoothFollowCSharp::instance(alice->device());
  driving::lookAround* orbit = alice->manager().lookAroundClothesShopComponent.get();
  ASSERT_NE(follow, nullptr);
  ASSERT_NE(orbit, nullptr);
  // Compares the preset the camera is heading for, not where it is now, because it glides there
  // over several frames. The order is distance, collision distance, height.
  EXPECT_EQ(std::vector<float>({follow->targetDistance, follow->targetCollisionDistance, follow->targetHeight}),
            std::vector<float>({3, 3, 0.5f}));
  EXPECT_TRUE(orbit->enabled());

  // Down into T-shirts: 30 of them, cheapest first, the owned one ticked, the rest priced.
  open("top_6");
  EXPECT_TRUE(shop->backButton->gameObject().activeSelf());
  EXPECT_TRUE(shop->backButton->interactable);
  open("tshirt_2");
  ASSERT_EQ(shop->categoryProductsList.size(), 30u);
  // Neighbours are compared with "not greater than", so products of equal price may follow each
  // other. The size assert above keeps the indices valid.
  for (size_t i = 1; i < 30; ++i)
    EXPECT_LE(shop->categoryProductsList[i - 1]->productPrice, shop->categoryProductsList[i]->productPrice);
  EXPECT_TRUE(cellOf(kStarterTop).childGameObjectTick->activeSelf());
  EXPECT_EQ(cellOf(kManUtd).childGameObjectPriceTextComponent->text,
            std::to_string(registry().pList.find(kManUtd)->productPrice));
  EXPECT_TRUE(cellOf(kManUtd).childGameObjectCoin->activeSelf());
  EXPECT_EQ(cellOf(kManUtd).childGameObjectNameTextComponent->text, "Manchester United");
  // The back button walks up the tree.
  ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(shop->backButton->gameObject())));
  h.stepFor(3);
  // One level above tshirt_2 is the top category, which holds just these two kinds.
  EXPECT_EQ(listedNames(), (std::vector<std::string>{s.singlet, s.tshirt}));

  // Trying on and walking out: the outfit goes back to what is equipped.
  open("tshirt_2");
  tapCell(kManUtd);
  EXPECT_EQ(shownOn("tshirt_2"), kManUtd);
  // Only z changes, from 1500 to 1480, and that is enough to be outside the shop's area.
  walkInto({2880, 0.2f, 1480});
  EXPECT_FALSE(TarvexProductsManager::shared(alice->device()).isShopOpen);
  EXPECT_FALSE(shop->shopGui->activeSelf());
  EXPECT_TRUE(shop->tryOnList.empty());
  EXPECT_EQ(shownOn("tshirt_2"), kStarterTop);
  EXPECT_EQ(std::vector<float>({follow->targetDistance, follow->targetCollisionDistance, follow->targetHeight}),
            std::vector<float>({4.5f, 4.2f, 1.6f}))
      << "back to the on-foot preset";
  EXPECT_FALSE(orbit->enabled());
  EXPECT_TRUE(worn("jeans_1"));
  EXPECT_TRUE(worn("baseballHat_1"));
  EXPECT_EQ(ids(alice->account->equipped), (std::vector<std::string>{"2-1-1-2", kStarterTop, kJeans, kCap}));
}

TEST_F(TarvexProductsManagerTest, TryingOnFollowsTheSlotRules) {
  walkInto({2880, 0.2f, 1500});
  // A thob over a top and jeans takes both off.
  open("thob_1");
  tapCell(kThob);
  EXPECT_TRUE(worn("thob_1"));
  EXPECT_FALSE(worn("tshirt_2"));
  EXPECT_FALSE(worn("jeans_1"));
  EXPECT_TRUE(shop->buyButton->gameObject().activeSelf()) << "a locked product can be bought";
  // A top after it takes the thob off and puts the equipped jeans back on.
  open("tshirt_2");
  tapCell(kManUtd);
  EXPECT_FALSE(worn("thob_1"));
  EXPECT_TRUE(worn("jeans_1"));
  EXPECT_EQ(shownOn("tshirt_2"), kManUtd);
  // The order tells the story: the cap stayed throughout, the jeans came back when the thob went,
  // and the new shirt was added last.
  EXPECT_EQ(ids(shop->tryOnList), (std::vector<std::string>{kCap, kJeans, kManUtd}));
  EXPECT_EQ(cellOf(kManUtd).gameObjectHoldingThisButton->getComponent<engine::Image>()->color.a,
            TarvexProductsManager::kHighlightAlpha)
      << "the tried-on product's cell is highlighted";
  // Nothing of this was equipped.
  EXPECT_EQ(ids(alice->account->equipped), (std::vector<std::string>{"2-1-1-2", kStarterTop, kJeans, kCap}));
  EXPECT_EQ(alice->account->syncs, syncsAtStart);
}

TEST_F(TarvexProductsManagerTest, ALockedRemovableItemTriedOnComesOffWhenClickedAgain) {
  walkInto({2880, 0.2f, 1500});
  open("letma_5");
  const std::string letma = "3-4-5-1";
  // The on, off, on taps below make sense only for a removable product, so a catalogue change
  // would stop the test here rather than at a puzzling later check.
  ASSERT_TRUE(registry().pList.find(letma)->productGameobjectStruct.removable);
  tapCell(letma);
  EXPECT_TRUE(worn("letma_5"));
  EXPECT_FALSE(worn("baseballHat_1")) << "one product per slot: the cap is off";
  EXPECT_TRUE(shop->buyButton->gameObject().activeSelf());
  tapCell(letma);
  EXPECT_FALSE(worn("letma_5"));
  EXPECT_FALSE(shop->buyButton->gameObject().activeSelf());
  tapCell(letma);
  EXPECT_TRUE(worn("letma_5"));
  EXPECT_TRUE(shop->buyButton->gameObject().activeSelf());
}

TEST_F(TarvexProductsManagerTest, EquippingAnOwnedItemPublishesTheOutfitAndSyncs) {
  walkInto({2880, 0.2f, 1500});
  // The owned serwal replaces the jeans.
  open("serwal_2");
  tapCell(kStarterBottom);
  // The jeans drop out of the middle of the list and the serwal is appended, which is why the cap
  // now comes before it.
  EXPECT_EQ(ids(alice->account->equipped), (std::vector<std::string>{"2-1-1-2", kStarterTop, kCap, kStarterBottom}));
  EXPECT_EQ(published(), "2-1-1-2,3-6-2-1,3-4-1-1,3-1-2-1");
  EXPECT_EQ(alice->account->syncs, syncsAtStart + 1) << "a forced sync";
  EXPECT_TRUE(cellOf(kStarterBottom).childGameObjectTick->activeSelf());
  // The equipped cap is removable: a click takes it off and out of the outfit.
  open("baseballHat_1");
  tapCell(kCap);
  EXPECT_FALSE(worn("baseballHat_1"));
  EXPECT_EQ(published(), "2-1-1-2,3-6-2-1,3-1-2-1");
  // The starter top is not removable: a click leaves both lists as they are, yet publishes and syncs.
  open("tshirt_2");
  tapCell(kStarterTop);
  EXPECT_EQ(ids(alice->account->equipped), (std::vector<std::string>{"2-1-1-2", kStarterTop, kStarterBottom}));
  // One sync per tap on an owned product: the serwal, the cap, then the starter top, even though
  // the last tap changed nothing.
  EXPECT_EQ(alice->account->syncs, syncsAtStart + 3);
}

TEST_F(TarvexProductsManagerTest, BuyingEquipsTheProductAndUnlocksIt) {
  walkInto({2880, 0.2f, 1500});
  open("thob_1");
  tapCell(kThob);
  // The same product object is read before and after the purchase, so the change of its locked
  // flag shows up through this pointer.
  auto thob = registry().pList.find(kThob);
  EXPECT_TRUE(thob->locked);
  // Calls the purchase directly, without the pop-up; the showroom test covers the pop-up and the
  // coins charged.
  shop->buy(thob, shop->makeNode("character_3"));
  h.stepFor(2);
  EXPECT_FALSE(thob->locked);
  // The thob pushes out both the starter top and the jeans, as it does when tried on, while the
  // cap sits in another slot and stays.
  EXPECT_EQ(ids(alice->account->equipped), (std::vector<std::string>{"2-1-1-2", kCap, kThob}));
  EXPECT_EQ(ids(alice->account->bought).back(), kThob);
  EXPECT_EQ(published(), "2-1-1-2,3-4-1-1,3-3-1-1");
  EXPECT_TRUE(cellOf(kThob).childGameObjectTick->activeSelf());
}

TEST_F(TarvexProductsManagerTest, TheShowroomTakesThePlayerOutOfTheTownAndBackWithTheChosenCar) {
  // Set before the purchase so the car can be afforded; the coin check after buying subtracts the
  // price from this same amount.
  alice->account->record.coin = 100000;
  const auto melodic = registry().pList.find("2-1-1-17");
  walkInto({3123, 0.2f, 1631});
  // From here until the player is spawned again there is no avatar in the town, so the wardrobe
  // helpers must not be used in between.
  ASSERT_FALSE(alice->spawned()) << "walked in";
  EXPECT_TRUE(alice->manager().carStoreGameObject->activeSelf());
  EXPECT_FALSE(alice->manager().mainCamera->enabled());
  h.stepFor(5);
  EXPECT_TRUE(alice->roots(townsupport::kStarterCar).empty()) << "the player's car left the room";
  EXPECT_TRUE(alice->roots("AlKingCharacter").empty());
  EXPECT_TRUE(shop->carShopExitButton->gameObject().activeSelf());
  // The showroom lists its cars on entry, with no category to open first, which is why the car can
  // be tapped straight away below.
  EXPECT_EQ(shop->categoryProductsList.size(), 27u);
  engine::GameObject* starterModel = registry().pList.find("2-1-1-2")->productGameobjectStruct.productGameobject.get();
  ASSERT_NE(starterModel, nullptr);
  EXPECT_TRUE(starterModel->activeInHierarchy()) << "the equipped car stands on the turntable";

  // A locked car tried on takes the turntable; bought through the pop-up it becomes the only car.
  tapCell("2-1-1-17");
  // Checks the model's own switch, not just its visibility: the old car itself was turned off,
  // rather than hidden along with a parent.
  EXPECT_FALSE(starterModel->activeSelf());
  EXPECT_TRUE(melodic->productGameobjectStruct.productGameobject->activeInHierarchy());
  ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(shop->buyButton->gameObject())));
  h.stepFor(20);
  auto* popUp = shop::PopUpBuy::instance(alice->device());
  ASSERT_TRUE(popUp->popUpBuyVisible);
  // The pop-up remembers what it was opened for, and its buy button is pressed only after that is
  // known to be a car purchase.
  EXPECT_EQ(popUp->currentRequstedAction, shop::requstedAction::BuyCarProducts);
  ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(popUp->buyButtonPopUp->gameObject())));
  h.stepFor(5);
  EXPECT_EQ(alice->account->record.coin, 100000 - melodic->productPrice);
  // The starter car was first in the list; it is removed and the new one appended, so the clothes
  // move to the front.
  EXPECT_EQ(ids(alice->account->equipped), (std::vector<std::string>{kStarterTop, kJeans, kCap, "2-1-1-17"}));

  // Out again: the new car at the showroom lot, the avatar beside it, the town's camera back.
  ASSERT_TRUE(engine::GuiSystem::of(alice->device()).tapControl(engine::GuiSystem::pathOf(shop->carShopExitButton->gameObject())));
  ASSERT_TRUE(h.untilSpawned({alice}));
  EXPECT_FALSE(alice->manager().carStoreGameObject->activeSelf());
  EXPECT_TRUE(alice->manager().mainCamera->enabled());
  EXPECT_FALSE(TarvexProductsManager::shared(alice->device()).isShopOpen);
  ASSERT_EQ(alice->roots(townsupport::kOtherCar).size(), 1u);
  const engine::Vec3 car = alice->manager().playerCar->transform().position();
  EXPECT_NEAR(car.x, 3138, 1);
  EXPECT_NEAR(car.z, 1608, 1);
  // The car is published under its own property, apart from the outfit string.
  EXPECT_EQ(alice->rt().localPlayer().properties.at("equippedCar").asString(), "2-1-1-17");
  // The avatar is placed 1.37 along x from the car: with the car at 3138 it should stand near
  // 3139.37, give or take 0.5.
  EXPECT_NEAR(alice->manager().player->transform().position().x, car.x + 1.37f, 0.5f);
}

}  // namespace
