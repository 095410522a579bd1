// The shop bot in the town (an in-process room server): from where its player is spawned it walks
// with the joystick along the streets into the shop that sells the product, buys it, equips it
// and leaves (walking out of the clothes shop with the stick while the shop's panel is up, the
// showroom's exit button), logging each step.
#include "shop/ShopBot.h"

#include <gtest/gtest.h>

#include "account/UserInformation.h"
#include "catalog/TarvexProducts.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "rooms/zelvanNetworkManager.h"
#include "shop/ClothesEnterShopTrigger.h"
#include "shop/ProductSlots.h"
#include "shop/TarvexProductsManager.h"
#include "support/TownHarness.h"

namespace {

struct Case {
  const char* product;
  const char* shop;         ///< as the log names it
  float shortestWalk;       ///< m on foot at least (the way along the streets)
  double seconds;           ///< game time the whole errand may take
};

// A case as the test list shows it (its product and shop, not its bytes).
void PrintTo(const Case& c, std::ostream* os) { *os << c.product << " in the " << c.shop; }

class ShopBotTest : public ::testing::TestWithParam<Case> {};

TEST_P(ShopBotTest, WalksWithTheJoystickIntoTheShopBuysTheProductAndLeaves) {
  const Case c = GetParam();
  townsupport::TownHarness h;
  townsupport::TownPhone& ann = h.addTownPhone("ann", {"2-1-1-2", "3-6-2-1", "3-1-2-1"});
  ann.account->record.coin = 100000;
  auto* bot = ann.device().world().createObject("Bot")->addComponent<shop::ShopBot>();
  bot->productId = c.product;
  h.enterTown(ann, 2);
  ASSERT_TRUE(h.untilSpawned({&ann}));
  const int coins = ann.account->record.coin;
  ASSERT_TRUE(h.until([&] { return bot->stage() == shop::ShopBot::Stage::Done || bot->stage() == shop::ShopBot::Stage::GaveUp; },
                      c.seconds));
  if (bot->stage() != shop::ShopBot::Stage::Done)
    for (const std::string& line : ann.log->lines())
      if (line.find("Shop bot:") != std::string::npos) ADD_FAILURE() << line;
  ASSERT_EQ(bot->stage(), shop::ShopBot::Stage::Done);

  // It walked the streets (no jump to the door), paid and wears the product.
  EXPECT_GT(bot->walked(), c.shortestWalk);
  const auto product = catalog::TarvexProducts::instance(ann.device())->pList.find(c.product);
  ASSERT_TRUE(product);
  EXPECT_EQ(ann.account->record.coin, coins - product->productPrice);
  EXPECT_TRUE(shop::ProductSlots::holdsClass(ann.account->record.equipedProducts, *product));
  EXPECT_FALSE(shop::TarvexProductsManager::shared(ann.device()).isShopOpen);
  EXPECT_TRUE(ann.spawned());
  for (const std::string& line : {std::string("with the joystick, "), "Shop bot: in the " + std::string(c.shop) + " after",
                                 std::string("Shop bot: done")})
    EXPECT_TRUE(ann.log->contains(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Shops, ShopBotTest,
                         ::testing::Values(Case{"3-6-2-20", "clothes shop", 150, 150}, Case{"2-1-1-17", "car showroom", 550, 300}),
                         [](const auto& info) { return std::string(info.index == 0 ? "ClothesShop" : "CarShowroom"); });

}  // namespace
