// The buy pop-up on a headless device with its screens: prices and what each kind does once paid,
// the ruby exchange's arithmetic and its way to the ruby store, one charge for one tap, the texts
// in both word orders, the paid kick through the player list's side, and the car-lock question's
// two answers.
#include "shop/PopUpBuy.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "driving/PlayerAccount.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Text.h"
#include "screens/LoadingUIManager.h"
#include "shop/ShopComponents.h"
#include "shop/TarvexProductsManager.h"
#include "strings/zelvan_strings.h"
#include "strings/zelvan_strings_loader.h"
#include "support/DeviceFixture.h"
#include "support/RoomsHarness.h"
#include "support/StandIns.h"

namespace {

using shop::PopUpBuy;
using shop::requstedAction;

// The seat code's side of the car-lock question.
class TestSeat : public engine::Component, public driving::SeatExit {
  ENGINE_COMPONENT(TestSeat)
 public:
  // One entry per answer that reaches the seat, true for locking it. An empty list means the
  // question was closed without an answer, which is different from a false entry.
  std::vector<bool> answers;
  void getOutOfTheCar(bool lockThisSeat) override { answers.push_back(lockThisSeat); }
};

// The player list's side of a paid kick.
class TestPlayerList : public engine::Component, public rooms::KickTargets {
  ENGINE_COMPONENT(TestPlayerList)
 public:
  // Set by hand in the tests in place of a player picked in the list. showKickPopUp is given just
  // a name, so this is where the actor to kick comes from.
  std::optional<int32_t> picked;
  std::vector<int32_t> kicked;
  std::optional<int32_t> potentialKickTarget() const override { return picked; }
  void clearPotentialKick() override { picked.reset(); }
  bool isWindowVisible() const override { return false; }
  void kickPaidFor(int32_t actorId) override { kicked.push_back(actorId); }
};

// The player's record and the syncs asked for.
struct TestAccount : driving::PlayerAccount {
  account::UserInformation record = account::UserInformation::withUsername("Sam");
  // Holds the force flag of each sync in call order, so the size tells how many were asked for and
  // the content whether they were forced.
  std::vector<bool> syncs;
  account::UserInformation& userInformation() override { return record; }
  void syncWhileInGameplay(bool force) override { syncs.push_back(force); }
};

class PopUpBuyTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  // The shop's canvas and the pop-up's, built from their descriptions as the town has them.
  static PopUpBuy* build(engine::Device& d, const std::string& language) {
    // The component types are registered before the scenes are built, because the descriptions
    // name them by their type strings. The language is set before the strings load, since the
    // loader chooses the table by it.
    engine::registerGuiComponents();
    shop::registerShopComponents();
    d.setSystemLanguage(language);
    strings::zelvan_strings_loader::load(d);
    engine::GuiSystem::of(d);
    d.world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();
    const nlohmann::json canvas = {{"type", "Canvas"}, {"referenceResolution", {1280, 720}}};
    const nlohmann::json rect = {{"type", "RectTransform"}, {"stretch", true}};
    // This canvas carries the TarvexProductsManager that show() later fetches through manager() to
    // make the character node.
    d.scenes().build({{"name", "ShopCanvas"},
                      {"components", {rect, canvas, {{"type", "ShopScreens"}}, {{"type", "TarvexProductsManager"}}}}});
    d.scenes().build(
        {{"name", PopUpBuy::kSceneObjectName}, {"components", {rect, canvas, {{"type", "ShopScreens"}}, {{"type", "PopUpBuy"}}}}});
    return PopUpBuy::instance(d);
  }

  void SetUp() override {
    popUp = build(*device, "English");
    ASSERT_NE(popUp, nullptr);
    registry = catalog::TarvexProducts::instance(*device);
    driving::PlayerAccount::install(*device, player);
    screens::StoreWindow::install(*device, store);
    steps(1);
  }

  void steps(int n) {
    // Time moves in fixed ticks, so a wait such as steps(15) covers the same stretch of game time
    // on a fast or a slow machine.
    for (int i = 0; i < n; ++i) device->step(device->time().fixedDeltaTime());
  }
  // Shows the pop-up and lets it fade in until it takes touches.
  void show(requstedAction action, catalog::TarvexProducts::ProductPtr product = nullptr, const std::string& name = "") {
    popUp->showBuyPopUp(action, nullptr, std::move(product), manager()->makeNode("character_3"), 0, name);
    // The wait has to outlast the fade-in, as the taps that follow need a pop-up that takes input.
    // A slower fade would need more steps here.
    steps(15);
  }
  shop::TarvexProductsManager* manager() { return shop::TarvexProductsManager::instance(*device); }
  // Both conditions are needed: a group halfway through its fade does not count as shown, and
  // neither does one that is opaque but takes no input.
  bool shown(const engine::Ref<engine::CanvasGroup>& g) { return g->alpha == 1 && g->interactable; }
  engine::Color buttonColour() { return popUp->popUpBuyButtonText->color; }
  bool tap(const std::string& path) {
    // The result says whether the control took the tap, not whether a purchase followed. The two
    // steps after it give the pop-up time to act before the test looks at the record.
    const bool tapped = engine::GuiSystem::of(*device).tapControl(path);
    steps(2);
    return tapped;
  }

  catalog::TarvexProducts* registry = nullptr;
  // Must stay declared above record and syncs: members are initialised in declaration order, and
  // those two point into this object. The same object is installed on the device, so a test that
  // writes through record changes what the pop-up reads.
  std::shared_ptr<TestAccount> player = std::make_shared<TestAccount>();
  account::UserInformation* record = &player->record;
  std::vector<bool>& syncs = player->syncs;
  std::shared_ptr<testsupport::StoreWindowStandIn> store = std::make_shared<testsupport::StoreWindowStandIn>();
  const int& rubyStoreOpened = store->opened;
  PopUpBuy* popUp = nullptr;
};

const engine::Color kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1};

TEST_F(PopUpBuyTest, TheExchangeAsksForJustEnoughRubies) {
  // One ruby gives 100 coins and the shortage is rounded up to whole rubies. With 899 coins
  // against a price of 1000, 101 are missing, which takes 2 rubies and gives 200 coins. Missing
  // exactly 100 still takes 1 ruby, and a player who has the price gets zeros throughout.
  struct Case {
    int32_t price, coins;
    int32_t missing, rubies, given;
  } cases[] = {{1000, 950, 50, 1, 100}, {10000, 0, 10000, 100, 10000}, {1000, 900, 100, 1, 100},
               {1000, 899, 101, 2, 200}, {15, 14, 1, 1, 100},          {100, 100, 0, 0, 0}};
  for (const Case& c : cases) {
    const auto e = PopUpBuy::exchangeFor(c.price, c.coins);
    EXPECT_EQ(e.missing, c.missing) << c.price << " " << c.coins;
    EXPECT_EQ(e.diamonds, c.rubies) << c.price << " " << c.coins;
    EXPECT_EQ(e.coins, c.given) << c.price << " " << c.coins;
  }
}

TEST_F(PopUpBuyTest, ShortCoinsOpenTheExchangeWhichPaysTheRestWithRubies) {
  catalog::TarvexProducts::ProductPtr jeans;
  // Looks the product up by its price, not by an id, and keeps the first match. The sums below
  // rest on a price of 1000.
  for (const auto& p : registry->pList)
    if (p->isCharacterProduct() && p->productPrice == 1000 && !jeans) jeans = p;
  ASSERT_NE(jeans, nullptr) << "a product of 1000 coins";
  // 50 coins short, so a single ruby covers it and 50 of the 100 coins it gives are left over.
  record->coin = 950;
  record->ruby = 3;
  show(requstedAction::BuyCharClothes, jeans);
  EXPECT_EQ(popUp->popUpBuyButtonText->text, "1000");
  EXPECT_EQ(buttonColour(), kRed) << "fewer coins than the price";
  ASSERT_TRUE(tap("Pop up maneger/popUPBuy/Card/buyButtonPopUp"));
  EXPECT_EQ(record->coin, 950) << "nothing taken yet";
  EXPECT_TRUE(popUp->popUpDiamondExchangeVisible);
  EXPECT_TRUE(popUp->popUpBuyVisible) << "the buy pop-up stays under the exchange";
  EXPECT_EQ(popUp->popUpDiamondExchangeDescriptionLineOne->text, "Would you like to buy 50 coins ?");
  EXPECT_EQ(popUp->popUpDiamondExchangeButtonText->text, " 1 ");
  // The exchange is a pop-up of its own and has to fade in before its button can be tapped.
  steps(15);
  ASSERT_TRUE(tap("Pop up maneger/popUPDiamondExchange/Card/exchangeButtonPopUp"));
  EXPECT_EQ(record->ruby, 2);
  EXPECT_EQ(record->rubySession, -1);
  EXPECT_EQ(record->coin, 50) << "950 + 100 - 1000";
  // The session counters hold the net change: 100 coins from the ruby less the price of 1000 makes
  // -900.
  EXPECT_EQ(record->coinSession, -900);
  EXPECT_FALSE(popUp->popUpBuyVisible);
  EXPECT_FALSE(popUp->popUpDiamondExchangeVisible);
  EXPECT_EQ(record->boughtProducts.back(), jeans);
  // The exchange and the purchase both change the record, yet they share a single sync.
  EXPECT_EQ(syncs, std::vector<bool>{true}) << "one forced sync";
}

TEST_F(PopUpBuyTest, TooFewRubiesForTheExchangeOpenTheRubyStore) {
  auto car = registry->pList.find("2-1-1-5");
  // Guards the numbers that follow: 30000 coins from nothing cost 300 rubies, so 299 is one too
  // few. A changed price in the catalogue fails here and not in a later sum.
  ASSERT_EQ(car->productPrice, 30000);
  record->coin = 0;
  record->ruby = 299;
  show(requstedAction::BuyCarProducts, car);
  ASSERT_TRUE(tap("Pop up maneger/popUPBuy/Card/buyButtonPopUp"));
  EXPECT_EQ(popUp->diamondsNeeded, 300);
  steps(15);
  EXPECT_EQ(popUp->popUpDiamondExchangeButtonText->color, kRed);
  ASSERT_TRUE(tap("Pop up maneger/popUPDiamondExchange/Card/exchangeButtonPopUp"));
  EXPECT_EQ(rubyStoreOpened, 1);
  EXPECT_TRUE(popUp->popUpDiamondExchangeVisible) << "the exchange waits for the store";
  EXPECT_EQ(record->ruby, 299);
  EXPECT_EQ(record->coin, 0);
  // Without a ruby store the road says so and opens nothing.
  screens::StoreWindow::remove(*device, store.get());
  ASSERT_TRUE(tap("Pop up maneger/popUPDiamondExchange/Card/exchangeButtonPopUp"));
  EXPECT_EQ(rubyStoreOpened, 1);
  // A ruby more and the exchange goes through, the car with it.
  record->ruby = 300;
  // The record is written directly and the pop-up is not shown again, so the button's colour can
  // follow the new ruby count only while frames run.
  steps(2);
  EXPECT_EQ(popUp->popUpDiamondExchangeButtonText->color, kWhite);
  ASSERT_TRUE(tap("Pop up maneger/popUPDiamondExchange/Card/exchangeButtonPopUp"));
  EXPECT_EQ(record->ruby, 0);
  // 300 rubies became 30000 coins and the car took them all.
  EXPECT_EQ(record->coin, 0);
  EXPECT_EQ(record->boughtProducts.back(), car);
}

TEST_F(PopUpBuyTest, ExactlyThePriceLeavesNothingAndOneTapPaysOnce) {
  auto hat = registry->pList.find("3-4-6-1");
  // The boundary case: coins equal to the price are enough, so the button is white and no exchange
  // is opened.
  record->coin = hat->productPrice;
  show(requstedAction::BuyCharClothes, hat);
  EXPECT_EQ(buttonColour(), kWhite);
  // Two taps in the same frame: the second finds the pop-up going.
  popUp->buyPopUpGuiEventButton();
  // Called directly because tap() runs two steps afterwards, which would put the second call in a
  // later frame.
  popUp->buyPopUpGuiEventButton();
  steps(20);
  EXPECT_EQ(record->coin, 0);
  // Minus the price once. A second charge would show here as twice the price, and as a second
  // entry in syncs.
  EXPECT_EQ(record->coinSession, -hat->productPrice);
  EXPECT_EQ(syncs.size(), 1u);
  // Showing it again for the same hat charges nothing: it is owned.
  record->coin = 5000;
  show(requstedAction::BuyCharClothes, hat);
  ASSERT_TRUE(tap("Pop up maneger/popUPBuy/Card/buyButtonPopUp"));
  EXPECT_EQ(record->coin, 5000);
  // A pop-up that is not up takes no tap.
  popUp->buyPopUpGuiEventButton();
  EXPECT_EQ(record->coin, 5000);
}

TEST_F(PopUpBuyTest, AKickIsPaidOnlyForAPlayerStillPickedAndStillInTheRoom) {
  realtimetest::RoomsHarness h;
  // This test needs a real room with two players, so it runs on the harness's phones. The pop-up
  // from SetUp belongs to another device and plays no part.
  realtimetest::Phone& sam = h.addPhone("sam");
  realtimetest::Phone& bob = h.addPhone("bob");
  h.connect(sam);
  h.joinLobby(sam);
  h.createRoom(sam, "Dunes");
  h.connect(bob);
  h.joinLobby(bob);
  h.joinRoom(bob, "Dunes");
  // Both phones must see two players before a kick is tried, or the target might not yet be in the
  // room as Sam's device knows it.
  ASSERT_TRUE(h.until([&] { return realtimetest::allSee({&sam, &bob}, 2); }));
  engine::Device& d = *sam.device;
  PopUpBuy* kick = build(d, "English");
  auto samsAccount = std::make_shared<TestAccount>();
  samsAccount->record.coin = 25000;
  driving::PlayerAccount::install(d, samsAccount);
  const auto& syncsSent = samsAccount->syncs;
  const auto* samsRecord = &samsAccount->record;
  // The list is not handed to the pop-up. It only has to exist in the world of Sam's device, under
  // the interface it implements.
  auto* playerList = d.world().createObject("Main Camera")->addComponent<TestPlayerList>();
  const int32_t bobsActor = bob.rt().localActorId();
  // Stands in for tap(), which works on the fixture's own device. Stepping through the harness
  // moves both phones and the room along with the pop-up.
  auto confirm = [&] {
    const bool tapped = engine::GuiSystem::of(d).tapControl("Pop up maneger/popUPBuy/Card/buyButtonPopUp");
    h.stepFor(3);
    return tapped;
  };

  // The pick is set before the pop-up is shown, and again before the two later rounds, because
  // hiding the pop-up clears it.
  playerList->picked = bobsActor;
  kick->showKickPopUp("bob");
  h.stepFor(15);
  EXPECT_EQ(kick->popUpBuyDescriptionLineOne->text, "Do you want to kick bob ?");
  EXPECT_EQ(kick->popUpBuyButtonText->text, "10000");
  ASSERT_TRUE(confirm());
  // 25000 less the kick's price of 10000. The two rounds below must leave this figure as it is.
  EXPECT_EQ(samsRecord->coin, 15000);
  EXPECT_EQ(playerList->kicked, std::vector<int32_t>{bobsActor});
  EXPECT_FALSE(playerList->picked) << "hiding the kick pop-up empties the pick";
  EXPECT_EQ(syncsSent.size(), 1u);

  // The pick is gone before the confirmation: nothing is charged, the sync still runs.
  playerList->picked = bobsActor;
  kick->showKickPopUp("bob");
  h.stepFor(15);
  playerList->picked.reset();
  ASSERT_TRUE(confirm());
  EXPECT_EQ(samsRecord->coin, 15000);
  EXPECT_EQ(playerList->kicked.size(), 1u);
  EXPECT_EQ(syncsSent.size(), 2u);

  // The target leaves the room while the pop-up is up: it closes, nothing is charged.
  playerList->picked = bobsActor;
  kick->showKickPopUp("bob");
  h.stepFor(15);
  bob.rt().leaveRoom();
  // Nobody taps here: the pop-up has to close by itself. The wait is open-ended in frames because
  // the departure must first reach Sam's device through the room.
  ASSERT_TRUE(h.until([&] { return !kick->popUpBuyVisible; }));
  EXPECT_EQ(samsRecord->coin, 15000);
  EXPECT_FALSE(playerList->picked);
  EXPECT_EQ(playerList->kicked.size(), 1u);
}

TEST_F(PopUpBuyTest, DescriptionsFollowTheLanguagesWordOrder) {
  auto& s = strings::zelvan_strings::of(*device);
  auto tshirt = registry->pList.find("3-6-2-20");
  // buyDescription reads the product from this field, so the texts can be checked without showing
  // the pop-up.
  popUp->product = tshirt;
  EXPECT_EQ(popUp->buyDescription(requstedAction::BuyCharClothes), s.buyProductPopUpDescriptionString + "Manchester United T-shirt ?");
  popUp->product = registry->pList.find("2-1-1-17");
  // One space between the words, though the table's "Buy the " ends with one.
  EXPECT_EQ(popUp->buyDescription(requstedAction::BuyCarProducts), "Buy the Melodic ?");
  // The two fuel texts come whole from the table. The car set above is still the product, and its
  // name must not appear in them.
  EXPECT_EQ(popUp->buyDescription(requstedAction::FillTank), s.fillTankPopUpDescriptionString);
  EXPECT_EQ(popUp->buyDescription(requstedAction::ExpressFill), s.expressFillDescriptionLineOne);
  // Arabic texts are in display order: the question mark first, then the names, then the verb.
  testsupport::DeviceFixture arabicPhone;
  // A second device with its own strings and registry, which is why build() is static and takes
  // the device. The English one stays untouched beside it.
  PopUpBuy* arabic = build(*arabicPhone.device, "Arabic");
  const auto& ar = strings::zelvan_strings::of(*arabicPhone.device);
  ASSERT_EQ(strings::zelvan_strings_loader::choosenLanguage(*arabicPhone.device), "Arabic");
  arabic->product = catalog::TarvexProducts::instance(*arabicPhone.device)->pList.find("3-6-2-20");
  // The names are made from the Arabic table by product class, so the expected text follows the
  // table and only the order of its parts is fixed here. Clothes have an item name and a kind
  // name, while the car below has one name.
  const std::string item = catalog::TarvexProduct::make("mcUnitedTshirt_20", ar)->productName;
  const std::string sub = catalog::TarvexProduct::make("tshirt_2", ar)->productName;
  EXPECT_EQ(arabic->buyDescription(requstedAction::BuyCharClothes), " ؟ " + item + " " + sub + ar.buyProductPopUpDescriptionString);
  arabic->product = catalog::TarvexProducts::instance(*arabicPhone.device)->pList.find("2-1-1-17");
  const std::string car = catalog::TarvexProduct::make("MiaMelodic2017_17", ar)->productName;
  EXPECT_EQ(arabic->buyDescription(requstedAction::BuyCarProducts), " ؟ " + car + ar.buyProductPopUpDescriptionString);
  // The same reversal with a number: the coins word stands before the 50, and the space between
  // them belongs to the number.
  EXPECT_EQ(arabic->exchangeDescription(50), " ؟ " + ar.coinsString + " 50" + ar.popUpDiamondExchangeDescriptionLineOneString);
}

TEST_F(PopUpBuyTest, TheCarLockAnswersReachTheSeat) {
  auto* seat = world().createObject("seat")->addComponent<TestSeat>();
  driving::CarLockQuestion* question = driving::CarLockQuestion::find(world());
  // The seat code finds the question through its interface and need not know the pop-up. Both must
  // be the same object for the answers below to mean anything.
  ASSERT_EQ(question, popUp);
  struct Case {
    const char* button;
    std::vector<bool> answers;
  } cases[] = {{"yesButton", {true}}, {"noButton", {false}}, {"closeButton", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // One seat serves all three cases, so an answer left from the one before would spoil the
    // comparison.
    seat->answers.clear();
    question->showCarLockPopUp(*seat);
    steps(15);
    EXPECT_TRUE(shown(popUp->popUpCarLockCanvasGroup));
    EXPECT_EQ(popUp->popUpCarLockDescription->text, strings::zelvan_strings::of(*device).lockCarPopUpDescriptionString);
    ASSERT_TRUE(tap(std::string("Pop up maneger/popUpCarLock/Card/") + c.button));
    EXPECT_EQ(seat->answers, c.answers);
    // The flag drops with the tap, while the group may still be fading. The steps after it let the
    // fade end before the next question is shown.
    EXPECT_FALSE(popUp->popUpCarLockVisible);
    steps(15);
  }
  // A seat that is gone by the time of the answer hears nothing, and nothing breaks.
  question->showCarLockPopUp(*seat);
  steps(15);
  // The question is already up and was given this seat, so the pop-up must cope with its going.
  // The test must not read the seat pointer after this either.
  world().destroy(&seat->gameObject());
  steps(1);
  EXPECT_TRUE(tap("Pop up maneger/popUpCarLock/Card/yesButton"));
}

}  // namespace
