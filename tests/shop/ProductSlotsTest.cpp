// The slot rules over lists of registered products: one product per slot, a full-body item
// against the top and the bottom, the top or bottom that is added when the other is missing.
#include "shop/ProductSlots.h"

#include <gtest/gtest.h>

#include "catalog/TarvexProducts.h"
#include "support/DeviceFixture.h"

namespace {

using shop::ProductSlots;

constexpr const char* kThob = "3-3-1-1";
constexpr const char* kStarterTop = "3-6-2-1";
constexpr const char* kStarterBottom = "3-1-2-1";
constexpr const char* kTshirt = "3-6-2-14";
constexpr const char* kSinglet = "3-6-1-2";
constexpr const char* kJeans = "3-1-1-1";
constexpr const char* kHat = "3-4-1-1";

class ProductSlotsTest : public ::testing::Test, public testsupport::DeviceFixture {
 protected:
  ProductSlotsTest() : registry(*world().createObject("TarvexProducts")->addComponent<catalog::TarvexProducts>()) {}

  ProductSlots::List list(std::initializer_list<const char*> ids) {
    ProductSlots::List out;
    for (const char* id : ids) out.push_back(registry.pList.find(id));
    return out;
  }
  static std::vector<std::string> ids(const ProductSlots::List& l) {
    std::vector<std::string> out;
    for (const auto& p : l) out.push_back(p->productID);
    return out;
  }

  catalog::TarvexProducts& registry;
};

TEST_F(ProductSlotsTest, EquippingKeepsOneTopAndOneBottomOrAFullBodyItem) {
  struct Case {
    const char* what;
    std::vector<const char*> before;  ///< the list, with the new product's own slot already emptied
    const char* product;
    std::vector<std::string> after;   ///< the list once the rules ran (the product is not in it)
    std::vector<std::string> removed, added;
  } cases[] = {
      {"a thob takes out the top and the bottom", {kTshirt, kHat, kJeans}, kThob, {kHat}, {kTshirt, kJeans}, {}},
      {"a top takes out the thob and brings the starter bottom", {kHat, kThob}, kTshirt, {kHat, kStarterBottom},
       {kThob}, {kStarterBottom}},
      {"a bottom takes out the thob and brings the starter top", {kThob}, kJeans, {kStarterTop}, {kThob}, {kStarterTop}},
      {"a top beside a bottom changes nothing else", {kJeans, kHat}, kSinglet, {kJeans, kHat}, {}, {}},
      {"a hat changes nothing else", {kThob}, kHat, {kThob}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProductSlots::List l;
    for (const char* id : c.before) l.push_back(registry.pList.find(id));
    const auto changes = ProductSlots::applyEquipRules(l, *registry.pList.find(c.product), registry);
    EXPECT_EQ(ids(l), c.after);
    EXPECT_EQ(ids(changes.removed), c.removed);
    EXPECT_EQ(ids(changes.added), c.added);
  }
}

TEST_F(ProductSlotsTest, TryingOnFillsAMissingBottomWithTheEquippedOneFirst) {
  // Trying a top on over a thob brings back the bottom the player has equipped...
  auto tryOn = list({kThob});
  auto changes = ProductSlots::applyTryOnRules(tryOn, *registry.pList.find(kTshirt), list({kJeans, kTshirt}), registry);
  EXPECT_EQ(ids(tryOn), (std::vector<std::string>{kJeans}));
  EXPECT_EQ(ids(changes.removed), (std::vector<std::string>{kThob}));
  // ... and the starter bottom when none is equipped.
  tryOn = list({kThob});
  ProductSlots::applyTryOnRules(tryOn, *registry.pList.find(kTshirt), list({kThob}), registry);
  EXPECT_EQ(ids(tryOn), (std::vector<std::string>{kStarterBottom}));
}

TEST_F(ProductSlotsTest, ListsMatchProductsByClass) {
  auto l = list({kTshirt, kJeans, kHat});
  EXPECT_TRUE(ProductSlots::holdsClass(l, *registry.pList.find(kJeans)));
  EXPECT_FALSE(ProductSlots::holdsClass(l, *registry.pList.find("3-1-1-2"))) << "another pair of jeans";
  EXPECT_EQ(ProductSlots::firstInSlot(l, "bottom_1")->productID, kJeans);
  EXPECT_EQ(ProductSlots::removeFirstInSlot(l, "top_6")->productID, kTshirt);
  EXPECT_EQ(ProductSlots::removeFirstInSlot(l, "top_6"), nullptr);
  EXPECT_EQ(ProductSlots::removeClass(l, *registry.pList.find(kHat))->productID, kHat);
  EXPECT_EQ(ids(l), (std::vector<std::string>{kJeans}));
}

}  // namespace
