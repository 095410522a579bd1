// The coin packs on a headless device with their screens: each pack's price in rubies and the
// coins it gives, a pack the rubies do not cover, the counters, and the panel as a full-screen
// window opened from the coin counter.
#include "shop/zelvanGetMoreCoins.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "driving/PlayerAccount.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/gui/CanvasGroup.h"
#include "engine/gui/GuiSystem.h"
#include "engine/gui/Text.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/ShopComponents.h"
#include "strings/zelvan_strings_loader.h"
#include "support/DeviceFixture.h"

namespace {

using shop::zelvanGetMoreCoins;

// Stands in for the real account so the test can read the balances directly. The counter goes up
// for forced syncs only; a call with force false leaves it alone.
struct TestAccount : driving::PlayerAccount {
  account::UserInformation record = account::UserInformation::withUsername("Sam");
  int syncs = 0;
  account::UserInformation& userInformation() override { return record; }
  void syncWhileInGameplay(bool force) override { syncs += force ? 1 : 0; }
};

class zelvanGetMoreCoinsTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  // The order matters: component types are registered before the scene is built, because the JSON
  // names them by type string, and the panel is looked up after the build that creates it. The
  // assertion stops a test from running on a null panel, and the one step lets the new screens run
  // before the first tap.
  void SetUp() override {
    engine::registerGuiComponents();
    shop::registerShopComponents();
    strings::zelvan_strings_loader::load(*device);
    engine::GuiSystem::of(*device);
    world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>();
    device->scenes().build(nlohmann::json::parse(R"({"name": "ShopCanvas", "components": [
        {"type": "RectTransform", "stretch": true}, {"type": "Canvas"}, {"type": "ShopScreens"},
        {"type": "zelvanGetMoreCoins"}]})"));
    driving::PlayerAccount::install(*device, player);
    panel = zelvanGetMoreCoins::instance(*device);
    ASSERT_NE(panel, nullptr);
    steps(1);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) device->step(device->time().fixedDeltaTime());
  }
  // Returns whether the control took the tap, not whether anything was bought. The three steps run
  // even after a missed tap, so callers check the state the screens settle in.
  bool tap(const std::string& path) {
    const bool tapped = engine::GuiSystem::of(*device).tapControl(path);
    steps(3);
    return tapped;
  }

  // Must stay declared before record, which binds to a member of this object; members are
  // initialised in declaration order.
  std::shared_ptr<TestAccount> player = std::make_shared<TestAccount>();
  account::UserInformation& record = player->record;
  zelvanGetMoreCoins* panel = nullptr;
};

TEST_F(zelvanGetMoreCoinsTest, EachPackTakesItsRubiesAndGivesItsCoins) {
  ASSERT_TRUE(tap("ShopCanvas/gameplayCoins")) << "the coin counter opens the packs";
  EXPECT_TRUE(panel->takesInput());
  EXPECT_TRUE(rooms::zelvanNetworkManager::shared(*device).iSThereAWindowOnAfullScreenMode);
  record.ruby = 110;
  // The rows are cumulative and run on one account, so their order counts: 110 - 1 = 109 rubies,
  // then 109 - 10 = 99, then the refused pack, then 99 - 1 = 98.
  struct Case {
    const char* button;
    int32_t coins, rubies;  ///< after the tap
  } cases[] = {{"exchange100coinsButton", 100, 109},
               {"exchange1000coinsButton", 1100, 99},
               {"exchange10000coinsButton", 1100, 99},  // 100 rubies asked, 99 held: nothing
               {"exchange100coinsButton", 1200, 98}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The refused pack's button must take the tap too; the refusal shows only in the unchanged
    // numbers.
    ASSERT_TRUE(tap(std::string("ShopCanvas/getMoreCoinsPanel/Card/") + c.button));
    EXPECT_EQ(record.coin, c.coins);
    EXPECT_EQ(record.ruby, c.rubies);
    EXPECT_EQ(record.coinSession, c.coins) << "the unsynced changes move with the totals";
    // The session value is the signed change since the 110 rubies set above: after the first pack
    // 109 - 110 = -1, after the last 98 - 110 = -12.
    EXPECT_EQ(record.rubySession, c.rubies - 110);
    EXPECT_EQ(panel->coinsCount->text, std::to_string(c.coins));
    EXPECT_EQ(panel->RubyCount->text, std::to_string(c.rubies));
  }
  EXPECT_EQ(player->syncs, 3) << "a forced sync for each exchange, none for the refused pack";
  ASSERT_TRUE(tap("ShopCanvas/getMoreCoinsPanel/Card/closeButton"));
  EXPECT_FALSE(panel->takesInput());
  // Opening set this flag on the device's shared manager, so closing has to clear it as well as
  // the panel's own input.
  EXPECT_FALSE(rooms::zelvanNetworkManager::shared(*device).iSThereAWindowOnAfullScreenMode);
}

}  // namespace
